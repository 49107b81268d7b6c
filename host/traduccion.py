"""Translation function of the host.

The host installs ``_`` in the interpreter's built-in namespace at start-up;
every module may then pass user-facing texts through ``_(texto)``.  The
stand-in has no catalogues: ``_`` returns the text unchanged.
"""
import gettext
import sys

if sys.version_info[0] >= 3:
    import builtins
else:
    import __builtin__ as builtins


def instalaTraduccion():
    """Installs ``_`` as a built-in name unless one is already defined;
    returns the installed function.  Without message catalogues the
    function returns its argument unchanged."""
    if not hasattr(builtins, "_"):
        gettext.NullTranslations().install()
    return builtins._
