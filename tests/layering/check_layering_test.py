#!/usr/bin/env python3
"""The layering checker on small source trees: what it lets through and what it reports."""
import os
import subprocess
import sys
import tempfile
import unittest

CHECKER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check_layering.py")

TABLE = """
platform:
face: platform
render: face
ui/widgets:
ui/editor: ui/widgets
"""

# Every tree has these files; a case adds one line to one of them.
FILES = {
    "platform/Image.h": "",
    "face/FaceItem.h": '#include "platform/Image.h"\n',
    "render/View.cpp": '#include "face/FaceItem.h"\n#include <vector>\n',
    "render/loose.h": "",
    "ui/widgets/Button.h": "#include <QWidget>\n",
    "ui/editor/Editor.cpp": '#include "widgets/Button.h"\n#include "render/View.cpp"\n',
    "ui/shell/App.cpp": '#include "editor/Editor.cpp"\n',
}


def run(files, table=TABLE):
    with tempfile.TemporaryDirectory() as root:
        src = os.path.join(root, "src")
        for path, text in files.items():
            full = os.path.join(src, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w", encoding="utf-8") as f:
                f.write(text)
        layers = os.path.join(root, "layers.txt")
        with open(layers, "w", encoding="utf-8") as f:
            f.write(table)
        done = subprocess.run([sys.executable, CHECKER, src, layers], capture_output=True, text=True)
        return done.returncode, done.stdout + done.stderr


class CheckLayeringTest(unittest.TestCase):
    def test_a_tree_along_the_order_passes(self):
        status, output = run(FILES)
        self.assertEqual(status, 0, output)

    def test_faults(self):
        # (file, line added, what the report must say)
        cases = [
            ("face/FaceItem.h", '#include "render/View.cpp"', 'src/face/FaceItem.h:2: face may not include "render/View.cpp"'),
            ("platform/Image.h", '#include "face/FaceItem.h"', 'platform may not include "face/FaceItem.h"'),
            ("render/View.cpp", "#include <QString>", "src/render/View.cpp:3: includes Qt <QString>"),
            ("face/FaceItem.h", "#include <QtCore/QObject>", "includes Qt <QtCore/QObject>"),
            ("face/FaceItem.h", '#include "ui/widgets/Button.h"', "is a screen header; the core never includes one"),
            ("ui/widgets/Button.h", '#include "editor/Editor.cpp"', 'ui/widgets may not include "editor/Editor.cpp"'),
        ]
        for path, line, expected in cases:
            with self.subTest(path=path, line=line):
                files = dict(FILES)
                files[path] = files[path] + line + "\n"
                status, output = run(files)
                self.assertEqual(status, 1, output)
                self.assertIn(expected, output)

    def test_what_is_not_a_fault(self):
        cases = [
            # A part includes its own files and, through the order, those further down.
            ("render/View.cpp", '#include "platform/Image.h"'),
            ("render/View.cpp", '#include "render/loose.h"'),
            # Screens may use any of the core, and Qt.
            ("ui/widgets/Button.h", '#include "face/FaceItem.h"'),
            # Parts the table does not name are not checked.
            ("ui/shell/App.cpp", '#include "widgets/Button.h"'),
            # Headers that are not ours are left alone.
            ("face/FaceItem.h", '#include "gtest/gtest.h"'),
            ("face/FaceItem.h", "#include <opencv2/core.hpp>"),
        ]
        for path, line in cases:
            with self.subTest(path=path, line=line):
                files = dict(FILES)
                files[path] = files[path] + line + "\n"
                status, output = run(files)
                self.assertEqual(status, 0, output)

    def test_bad_tables(self):
        cases = [
            (TABLE + "audio: platform\n", "audio is not a folder with sources"),
            (TABLE + "face: render\n", "face is named twice"),
            ("platform: face\nface: platform\n", "cycle"),
            ("platform\n", "'PART: PART...' expected"),
        ]
        for table, expected in cases:
            with self.subTest(table=table):
                status, output = run(FILES, table)
                self.assertEqual(status, 1, output)
                self.assertIn(expected, output)


if __name__ == "__main__":
    unittest.main()
