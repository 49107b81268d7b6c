# A package folder of Quirova's modules (CPython 2 has no namespace
# packages).  Folders of the same package elsewhere on the path, such as the
# host's own Quirova tree, join this one.
from pkgutil import extend_path

__path__ = extend_path(__path__, __name__)
