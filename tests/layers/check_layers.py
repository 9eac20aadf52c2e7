"""Fails when a library includes a header of a library above it.

    python3 tests/layers/check_layers.py [ROOT]

The layers, lowest first; each may include its own headers and those of the
layers below it; `script`, `text` and `files` lie beside everything above the platform."""

import pathlib
import re
import sys

LAYERS = ["platform", "script", "text", "files", "vellimar/screen", "vellimar/kernel", "vellimar/engine", "vellimar/frontend",
          "vellimar/main"]
# Programs and tools on top of the layers they name.
USERS = {"vellimar": LAYERS, "tools/qxdtool": ["platform", "script", "text", "tools/qxdtool"],
         "qxdedit": ["platform", "script", "text", "files", "qxdedit"]}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def layer_of(path):
    """The longest layer or user folder that holds `path`, or None."""
    best = None
    for folder in [*LAYERS, *USERS]:
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def allowed(folder):
    if folder in USERS:
        return USERS[folder]
    return LAYERS[: LAYERS.index(folder) + 1]


def upward_includes(root):
    faults = []
    for source in sorted(root.rglob("*")):
        if source.suffix not in (".cpp", ".h") or not source.is_file():
            continue
        relative = source.relative_to(root).as_posix()
        folder = layer_of(relative)
        if folder is None:
            continue
        for included in INCLUDE.findall(source.read_text(errors="replace")):
            target = layer_of(included)
            if target is not None and target not in allowed(folder):
                faults.append(f"{relative} includes {included}: {target} lies above {folder}")
    return faults


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2])
    faults = upward_includes(root)
    for fault in faults:
        print(f"check_layers: {fault}", file=sys.stderr)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
