#!/usr/bin/env python3
"""Every path that README.md and docs/*.md name exists in the source tree, and every link of
theirs leads to a file and a heading that are there.

    doc_paths_test.py SOURCE_DIR

A path is a word in `code` that begins with one of the tree's top folders (src/, tests/, ...)
or is one of its top files, read from the root; a word with a placeholder in it (<name>, *,
$VAR, ...) names many and is left alone, as are paths under build/ and out/, which a build
makes. A link is [text](target) with a target in the tree (not a web address), read from the
document's own folder, its #anchor a heading of the target as the web renders it."""
import os
import re
import sys

TOP_FOLDERS = ("src/", "tests/", "scripts/", "docs/", "packaging/", "bench/", "tools/",
               "cmake/", "assets/", "examples/", ".ci/")
TOP_FILES = {"README.md", "LICENSE", "CMakeLists.txt", "CMakePresets.json", ".clang-format"}
PLACEHOLDER = re.compile(r"[<>*{}$\[\]|=]|\.\.\.")


def anchors(path):
    """The anchors of a Markdown file's headings (lower case, punctuation dropped, blanks as -)."""
    found = set()
    with open(path, encoding="utf-8") as f:
        in_code = False
        for line in f:
            if line.startswith("```"):
                in_code = not in_code
            elif not in_code and line.startswith("#"):
                title = line.lstrip("#").strip().lower()
                found.add(re.sub(r"[^\w\- ]", "", title).replace(" ", "-"))
    return found


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    root = sys.argv[1]
    docs = ["README.md"] + sorted(
        os.path.join("docs", n) for n in os.listdir(os.path.join(root, "docs")) if n.endswith(".md"))
    failures = []
    for doc in docs:
        text = open(os.path.join(root, doc), encoding="utf-8").read()
        for span in re.findall(r"`([^`\n]+)`", text):
            for word in span.split():
                word = word.strip("(),.;:'\"")
                if not (word.startswith(TOP_FOLDERS) or word in TOP_FILES) or PLACEHOLDER.search(word):
                    continue
                if not os.path.exists(os.path.join(root, word)):
                    failures.append(f"{doc}: names {word}, which is not in the tree")
        for target in re.findall(r"\]\(([^)\s]+)\)", text):
            if re.match(r"[a-z]+:", target):
                continue
            path, _, anchor = target.partition("#")
            full = os.path.normpath(os.path.join(root, os.path.dirname(doc), path)) if path \
                else os.path.join(root, doc)
            if not os.path.exists(full):
                failures.append(f"{doc}: links to {target}, which is not in the tree")
            elif anchor and full.endswith(".md") and anchor not in anchors(full):
                failures.append(f"{doc}: links to {target}, a heading that {path or doc} lacks")
    for f in failures:
        print("FAIL:", f, file=sys.stderr)
    if failures:
        sys.exit(1)
    print(f"all paths and links of {len(docs)} documents are there")


if __name__ == "__main__":
    main()
