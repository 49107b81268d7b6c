"""Translation function of the host.

The host installs ``_`` in the interpreter's built-in namespace at start-up;
every module may then pass user-facing texts through ``_(texto)``.  The
stand-in has no catalogues: ``_`` returns the text unchanged.
"""
import builtins
import gettext


def instalaTraduccion():
    """Installs ``_`` as a built-in name unless one is already defined;
    returns the installed function.  Without message catalogues the
    function returns its argument unchanged."""
    if not hasattr(builtins, "_"):
        gettext.NullTranslations().install()
    return builtins._
