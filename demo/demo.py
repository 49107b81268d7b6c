"""Demo: imports the add-on's modules through the stand-in host and shows
what they hold and compute.  Each file demo/sections/NN_*.py is one part of
the run, executed in name order; each defines run(workdir).  The stand-in
services the sections talk to (servicios/) are on the path as well."""
import importlib.util
import os
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
STAGE = os.environ.get("QUIROVA_STAGE", os.path.join(ROOT, "build", "stage"))
sys.path[:0] = [STAGE, os.path.join(ROOT, "host"), os.path.join(ROOT, "servicios")]


def main():
    sections = os.path.join(ROOT, "demo", "sections")
    with tempfile.TemporaryDirectory(prefix="quirova-demo-") as work:
        # The host's folders point into the work folder for the whole run.
        os.environ.setdefault("QUIROVA_DIRECTORIO", os.path.join(work, "base"))
        os.environ.setdefault("QUIROVA_DIRECTORIO_DOC", os.path.join(work, "docs"))
        os.environ.setdefault("QUIROVA_RUTA_ACTUAL", os.path.join(work, "datos"))
        for d in ("base", "docs", "datos"):
            os.makedirs(os.path.join(work, d), exist_ok=True)
        for name in sorted(os.listdir(sections)):
            if not name.endswith(".py"):
                continue
            spec = importlib.util.spec_from_file_location(name[:-3], os.path.join(sections, name))
            mod = importlib.util.module_from_spec(spec)
            spec.loader.exec_module(mod)
            print("=" * 72)
            print(mod.__doc__.strip().splitlines()[0] if mod.__doc__ else name)
            print("=" * 72)
            mod.run(work)
    return 0


if __name__ == "__main__":
    sys.exit(main())
