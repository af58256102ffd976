#!/usr/bin/env python3
"""Fails, naming each place, when C++ code reads or writes numbers with the C library's
locale-following conversions: strtod, strtof, strtold, atof, std::stod, std::stof, std::stold, the
scanf family with a floating-point conversion, and the printf family with a floating-point format.
Under a German locale those read "2.5" as 2 and write "2,5". Numbers for files, the motor wire,
the database, program text and the log go through platform/number_text.h, the one file allowed to
hold such conversions.

Comments and the texts of string literals are not code: a comment that names strtod passes, and
only the format strings of printf and scanf calls are read for conversions.

Usage: check-number-text.py [FILE_OR_FOLDER...]; without arguments every C++ file of the
checkout (committed or new, not ignored), as tools/check-format.sh takes them.
"""

import os
import re
import subprocess
import sys

# The helper that may use the C library's conversions, relative to the checkout.
ALLOWED = {"platform/number_text.cpp", "platform/number_text.h"}

PARSERS = {"strtod", "strtof", "strtold", "atof", "stod", "stof", "stold"}
SCANF = {"scanf", "sscanf", "fscanf", "vscanf", "vsscanf", "vfscanf"}
PRINTF = {"printf", "fprintf", "sprintf", "snprintf", "dprintf", "asprintf", "vprintf", "vfprintf",
          "vsprintf", "vsnprintf", "vdprintf", "vasprintf"}

# One conversion of a printf or scanf format: flags, width, precision, length, conversion.
CONVERSION = re.compile(r"%[-+ #0'*]*[0-9]*(?:\.[0-9*]*)?(?:hh|h|ll|l|L|q|j|z|t)?(.)")
FLOAT_CONVERSIONS = set("aAeEfFgG")


def is_digit_separator(text, i):
    """Whether the quote at i separates digits of a number (1'000) rather than opening a
    character literal (L'x')."""
    start = i
    while start > 0 and (text[start - 1].isalnum() or text[start - 1] in "_'"):
        start -= 1
    return start < i and text[start].isdigit()


def split_code(text):
    """The text with comments blanked, string and character literals replaced by a placeholder,
    and the literals' contents in order, so that positions and line numbers stay as they were."""
    code = []
    literals = []
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            code.append(" " * (end - i))
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            code.append(re.sub(r"[^\n]", " ", text[i:end]))
            i = end
        elif c == '"' or (c == "'" and not is_digit_separator(text, i)):
            # A raw string R"delim( ... )delim" ends only at its own delimiter.
            raw = c == '"' and i > 0 and text[i - 1] == "R"
            if raw:
                open_paren = text.find("(", i)
                delimiter = ")" + text[i + 1:open_paren] + '"'
                end = text.find(delimiter, open_paren)
                end = n if end < 0 else end + len(delimiter)
                body = text[open_paren + 1:end - len(delimiter)]
            else:
                j = i + 1
                while j < n and text[j] != c and text[j] != "\n":
                    j += 2 if text[j] == "\\" else 1
                end = min(j + 1, n)
                body = text[i + 1:end - 1]
            literals.append(body if c == '"' else "")
            placeholder = '"%d"' % (len(literals) - 1)
            span = text[i:end]
            # Keep the line breaks of the literal so line numbers stay right.
            code.append(placeholder + "\n" * span.count("\n") + " " * max(
                0, len(span) - len(placeholder) - span.count("\n")))
            i = end
        else:
            code.append(c)
            i += 1
    return "".join(code), literals


# A call of a plain, "::" or "std::" name; member calls (".", "->") are another class's.
CALL = re.compile(r"(?<![\w.])(?<!->)((?:::|std::)?)\s*([A-Za-z_]\w*)\s*\(")


def call_arguments(code, open_paren):
    """The text between the call's parentheses."""
    depth = 0
    for j in range(open_paren, len(code)):
        if code[j] == "(":
            depth += 1
        elif code[j] == ")":
            depth -= 1
            if depth == 0:
                return code[open_paren + 1:j]
    return code[open_paren + 1:]


def has_float_conversion(format_text):
    i = 0
    while True:
        i = format_text.find("%", i)
        if i < 0:
            return False
        if format_text.startswith("%%", i):
            i += 2
            continue
        match = CONVERSION.match(format_text, i)
        if match and match.group(1) in FLOAT_CONVERSIONS:
            return True
        i += 1


def check_text(text):
    """(line, message) of each locale-following conversion in a C++ text."""
    code, literals = split_code(text)
    found = []
    for match in CALL.finditer(code):
        qualifier, name = match.group(1), match.group(2)
        line = code.count("\n", 0, match.start(2)) + 1
        # Only the C library's (or std::) functions: QString::asprintf and other classes' members
        # are locale-free or not ours to judge.
        if qualifier not in ("", "::", "std::"):
            continue
        prefix = code[max(0, match.start() - 2):match.start()]
        if prefix.endswith("::") and not qualifier:
            continue
        if name in PARSERS:
            found.append((line, "%s reads numbers with the process's locale (\"2.5\" is 2 under "
                          "German); use tavlo::parseDecimal of platform/number_text.h" % name))
        elif name in SCANF or name in PRINTF:
            arguments = call_arguments(code, match.end() - 1)
            formats = [literals[int(k)] for k in re.findall(r'"(\d+)"', arguments)]
            if any(has_float_conversion(f) for f in formats):
                what = "reads" if name in SCANF else "writes"
                found.append((line, "%s with a floating-point conversion %s numbers with the "
                              "process's locale (\"2,5\" under German); use "
                              "platform/number_text.h" % (name, what)))
    return found


def checkout_files(root):
    try:
        listed = subprocess.run(
            ["git", "-C", root, "ls-files", "-z", "--cached", "--others", "--exclude-standard",
             "--", "*.cpp", "*.h"],
            check=True, capture_output=True).stdout.decode().split("\0")
        return [f for f in listed if f and os.path.isfile(os.path.join(root, f))]
    except (OSError, subprocess.CalledProcessError):
        files = []
        for folder, subfolders, names in os.walk(root):
            subfolders[:] = [s for s in subfolders if not s.startswith(("build", "."))]
            files += [os.path.relpath(os.path.join(folder, f), root)
                      for f in names if f.endswith((".cpp", ".h"))]
        return files


def main(arguments):
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    if arguments:
        files = []
        for a in arguments:
            if os.path.isdir(a):
                files += [os.path.join(folder, f) for folder, _, names in os.walk(a)
                          for f in names if f.endswith((".cpp", ".h"))]
            else:
                files.append(a)
        shown = {f: f for f in files}
    else:
        relative = [f for f in checkout_files(root) if f not in ALLOWED]
        files = [os.path.join(root, f) for f in relative]
        shown = dict(zip(files, relative))
    failures = 0
    for path in sorted(files):
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for line, message in check_text(text):
            print("%s:%d: %s" % (shown[path], line, message))
            failures += 1
    if failures:
        print("check-number-text: %d locale-following number conversion(s) above" % failures,
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
