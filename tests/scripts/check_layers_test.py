"""Runs scripts/check_layers on small trees: a sound one, and ones that reach up the layers.

Usage: check_layers_test.py <check_layers>. Prints "check_layers test: ok" when every case
gives the expected status and names the faulty include.
"""
import os
import subprocess
import sys
import tempfile

LAYERED = ["core", "files", "theme", "render", "data", "anim", "io", "ui", "app", "automation", "adapters"]

# Files written over an otherwise empty tree (every layered folder present), the status
# expected, and the text the report must hold.
CASES = [
    ("includes going down, and across one layer, pass",
     {"core/a.hpp": "#include <vector>\n#include \"core/b.hpp\"\n",
      "files/k.cpp": "#include \"core/logger.hpp\"\n",
      "render/r.cpp": "#include \"theme/t.hpp\"\n#include \"core/a.hpp\"\n",
      "ui/window/w.cpp": "#include \"ui/imgui/i.hpp\"\n#include \"io/f.hpp\"\n",
      "app/x.cpp": "#include \"automation/y.hpp\"\n",
      "automation/y.cpp": "#include \"app/x.hpp\"\n",
      "adapters/px4/p.cpp": "#include \"app/x.hpp\"\n"},
     0, "check_layers: ok"),
    ("the model including the renderer fails",
     {"core/series.cpp": "#include \"core/series.hpp\"\n\n#include \"render/renderer.hpp\"\n"},
     1, "core/series.cpp:3: core/ includes render/"),
    ("file safety including the figure files fails",
     {"files/atomic_file.cpp": "#include \"io/figure_serializer.hpp\"\n"},
     1, "files/atomic_file.cpp:1: files/ includes io/"),
    ("a deep folder including the program layer fails",
     {"ui/window/context.hpp": "  #  include \"app/registry.hpp\"\n"},
     1, "ui/window/context.hpp:1: ui/ includes app/"),
    ("the library including a test helper fails",
     {"io/files.cpp": "#include \"tests/io/support.hpp\"\n"},
     1, "io/files.cpp:1: io/ includes tests/"),
]


def run_case(script, files):
    with tempfile.TemporaryDirectory() as root:
        for folder in LAYERED:
            os.makedirs(os.path.join(root, folder))
        for path, text in files.items():
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as out:
                out.write(text)
        done = subprocess.run([sys.executable, script, root], capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr


def main():
    script = sys.argv[1]
    failed = False
    for name, files, status, text in CASES:
        got_status, output = run_case(script, files)
        if got_status != status or text not in output:
            print(f"FAIL {name}: status {got_status}, expected {status} with {text!r}:\n{output}")
            failed = True
    # A tree without one of the layered folders is refused rather than read as sound.
    with tempfile.TemporaryDirectory() as root:
        done = subprocess.run([sys.executable, script, root], capture_output=True, text=True)
        if done.returncode != 1 or "no folder core" not in done.stderr:
            print(f"FAIL a tree without the folders: status {done.returncode}\n{done.stderr}")
            failed = True
    if failed:
        return 1
    print("check_layers test: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
