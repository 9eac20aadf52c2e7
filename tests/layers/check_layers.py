"""Fails when a library includes or links one above it, links one it never
includes, or when two folders include each other.

    python3 tests/layers/check_layers.py [ROOT]

The layers, lowest first; each may include its own headers and those of the
layers below it; `script`, `text` and `files` lie beside everything above the
platform. Portable code sees only the platform's interfaces: the simulated PC
belongs to the tests, the real-mode backend to the programs' entry files."""

import pathlib
import posixpath
import re
import sys

LAYERS = ["platform", "script", "text", "files", "vellimar/screen", "vellimar/kernel", "vellimar/engine", "vellimar/frontend",
          "vellimar/main"]
# Programs, tools and the two platform backends, each on top of the layers it names.
USERS = {"vellimar": [*LAYERS, "platform/dos"], "tools/qxdtool": ["platform", "script", "text", "tools/qxdtool"],
         "qxdedit": ["platform", "script", "text", "files", "qxdedit", "platform/dos"],
         "platform/sim": ["platform", "platform/sim"], "platform/dos": ["platform", "platform/dos"]}
# Tests and build helpers may use everything.
OUTSIDE = ("tests/", "cmake/", "build/")

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^">]+)[">]', re.MULTILINE)
CMAKE_CALL = re.compile(r"\b(\w+)\s*\(([^)]*)\)", re.DOTALL)
DEFINES = ("add_library", "add_executable", "portable_library", "add_dos_program")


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


def sources(root):
    for source in sorted(root.rglob("*")):
        relative = source.relative_to(root).as_posix()
        if source.suffix in (".cpp", ".h") and source.is_file() and not relative.startswith(OUTSIDE):
            yield relative, source


def resolve(root, including, form, name):
    """The root-relative path an include names, as the compiler finds it: a
    quoted name beside the including file first, then from the root."""
    if form == '"':
        beside = posixpath.normpath(posixpath.join(posixpath.dirname(including), name))
        if (root / beside).is_file() or name.startswith("."):
            return beside
    return posixpath.normpath(name)


def includes(root):
    """(including file, include as written, root-relative path it names)."""
    for relative, source in sources(root):
        for form, name in INCLUDE.findall(source.read_text(errors="replace")):
            yield relative, name, resolve(root, relative, form, name)


def upward_includes(root):
    faults = []
    for relative, name, target in includes(root):
        folder, target_layer = layer_of(relative), layer_of(target)
        if folder is not None and target_layer is not None and target_layer not in allowed(folder):
            faults.append(f"{relative} includes {name}: {target_layer} lies above {folder}")
    return faults


def folder_cycles(root):
    """Each set of folders whose files include each other around a loop."""
    edges = {}
    for relative, _, target in includes(root):
        here, there = posixpath.dirname(relative), posixpath.dirname(target)
        if here != there and (root / target).is_file():
            edges.setdefault(here, set()).add(there)
    return sorted("folders include each other: " + ", ".join(sorted(component))
                  for component in strongly_connected(edges) if len(component) > 1)


def strongly_connected(edges):
    """Tarjan's components of a small graph given as node -> successors."""
    index, low, stack, on_stack, components = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for successor in sorted(edges.get(node, ())):
            if successor not in index:
                visit(successor)
                low[node] = min(low[node], low[successor])
            elif successor in on_stack:
                low[node] = min(low[node], index[successor])
        if low[node] == index[node]:
            component = set()
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.add(member)
                if member == node:
                    break
            components.append(component)

    for node in sorted(edges):
        if node not in index:
            visit(node)
    return components


def cmake_calls(root):
    """(folder of the CMakeLists.txt, command, its arguments) for each call."""
    for listfile in sorted(root.rglob("CMakeLists.txt")):
        folder = listfile.parent.relative_to(root).as_posix()
        if (folder + "/").startswith(OUTSIDE):
            continue
        text = re.sub(r"#[^\n]*", "", listfile.read_text(errors="replace"))
        for command, arguments in CMAKE_CALL.findall(text):
            yield ("" if folder == "." else folder), command.lower(), arguments.split()


def linked_names(command, arguments):
    """The targets a call links: target_link_libraries' items, or
    add_dos_program's LIBRARIES and TRANSIENT_LIBRARIES."""
    if command == "target_link_libraries":
        return [a for a in arguments[1:] if a not in ("PUBLIC", "PRIVATE", "INTERFACE")]
    if command == "add_dos_program":
        names, taking = [], False
        for argument in arguments[1:]:
            if argument.isupper():
                taking = argument in ("LIBRARIES", "TRANSIENT_LIBRARIES")
            elif taking:
                names.append(argument)
        return names
    return []


def owning_folder(path, library_folders):
    """The deepest folder with a library that holds `path`."""
    folder = posixpath.dirname(path)
    while folder and folder not in library_folders:
        folder = posixpath.dirname(folder)
    return folder


def wrong_links(root):
    """Links to a library above the linking one, or to one whose headers the
    linking folder never includes (a link kept after its use went). A DOS
    program's library lists also say where the link places each library, so
    only its upward links count."""
    calls = list(cmake_calls(root))
    folder_of = {arguments[0]: folder for folder, command, arguments in calls if command in DEFINES and arguments}
    library_folders = set(folder_of.values())
    used = {}
    for relative, _, target in includes(root):
        used.setdefault(owning_folder(relative, library_folders), set()).add(owning_folder(target, library_folders))
    faults = []
    for folder, command, arguments in calls:
        for name in linked_names(command, arguments):
            target_folder = folder_of.get(name)
            if target_folder is None or target_folder == folder:
                continue  # outside the project, or the same folder's own library
            here, there = layer_of(folder), layer_of(target_folder)
            if here is not None and there is not None and there not in allowed(here):
                faults.append(f"{folder}/CMakeLists.txt links {name}: {there} lies above {here}")
            elif command == "target_link_libraries" and target_folder not in used.get(folder, ()):
                faults.append(f"{folder}/CMakeLists.txt links {name}, but {folder} includes nothing of {target_folder}")
    return faults


def faults(root):
    return upward_includes(root) + folder_cycles(root) + wrong_links(root)


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2])
    found = faults(root)
    for fault in found:
        print(f"check_layers: {fault}", file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
