# A package folder of the stand-in host (CPython 2 has no namespace
# packages).  The add-on's folders of the same package elsewhere on the
# path join this one.
from pkgutil import extend_path

__path__ = extend_path(__path__, __name__)
