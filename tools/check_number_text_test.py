#!/usr/bin/env python3
"""The check of locale-following number conversions (check-number-text.py): each injected use is
found on its line, and comments, string texts, other classes' members and look-alike names are
not."""

import importlib.util
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "check-number-text.py")
spec = importlib.util.spec_from_file_location("check_number_text", SCRIPT)
check = importlib.util.module_from_spec(spec)
spec.loader.exec_module(check)


def lines_found(text):
    return [line for line, _ in check.check_text(text)]


class CheckNumberTextTest(unittest.TestCase):
    def test_each_locale_following_use_is_found(self):
        uses = [
            "double x = strtod(s, nullptr);",
            "double x = std::strtod(s.c_str(), &end);",
            "float x = ::strtof(s, nullptr);",
            "double x = atof(s);",
            "double x = std::stod(text.substr(4));",
            "float x = std::stof (text);",
            "long double x = stold(text);",
            'std::sscanf(t, "%lf", &d);',
            'sscanf(t, "%d %g", &i, &d);',
            'fscanf(f, "%*d %5e", &d);',
            'std::printf("%.3f\\n", x);',
            'snprintf(b, n, "x=%-10.4F", x);',
            'std::snprintf(b, n, i ? "%d" : "%e", v);',
            'printf("%Lg", ld);',
            'vsnprintf(b, n, "%a", args);',
            'std::fprintf(stderr, R"(%f)", x);',
        ]
        for use in uses:
            with self.subTest(use=use):
                self.assertEqual(lines_found("int a;\n" + use + "\n"), [2])

    def test_a_call_over_several_lines_is_found_on_its_first(self):
        text = 'void f() {\n  std::snprintf(buffer, sizeof buffer,\n      "%s = %.2f",\n' \
               '      name, value);\n}\n'
        self.assertEqual(lines_found(text), [2])

    def test_comments_texts_members_and_look_alikes_pass(self):
        passing = [
            "// strtod(text) follows the locale",
            "/* atof( and\n   printf(\"%f\") */",
            'const char* message = "strtod(x) failed";',
            "auto r = R\"(strtod( \"%f\" ))\";",
            "value = reader.stod(x);",
            "value = reader->atof(x);",
            "value = my_strtod(x) + strtod_l(x, nullptr, c);",
            "int stodCount = 1;",
            'QString t = QString::asprintf("%f", x);',
            'snprintf(b, n, "%d%%f", i);',
            'printf("100%% done %s", s);',
            'std::sscanf(t, "%4d-%2u-%2u", &y, &m, &d);',
            'std::snprintf(b, n, "%02X", v);',
            "int big = 1'000'000;",
        ]
        for text in passing:
            with self.subTest(text=text):
                self.assertEqual(lines_found(text + "\n"), [])

    def test_a_quote_in_a_character_literal_does_not_hide_the_code_after_it(self):
        text = "char q = '\"';\nchar e = L'\\'';\ndouble d = strtod(s, nullptr);\n"
        self.assertEqual(lines_found(text), [3])

    def test_the_program_fails_naming_the_file_and_line_of_an_injected_use(self):
        with tempfile.TemporaryDirectory() as folder:
            clean = os.path.join(folder, "clean.cpp")
            injected = os.path.join(folder, "injected.cpp")
            with open(clean, "w") as f:
                f.write("// strtod is not used here\nint f() { return 2; }\n")
            with open(injected, "w") as f:
                f.write("#include <cstdlib>\n\ndouble f(const char* s) {\n"
                        "  return std::atof(s);\n}\n")
            passed = subprocess.run([sys.executable, SCRIPT, clean], capture_output=True,
                                    text=True)
            self.assertEqual(passed.returncode, 0, passed.stdout + passed.stderr)
            failed = subprocess.run([sys.executable, SCRIPT, folder], capture_output=True,
                                    text=True)
            self.assertEqual(failed.returncode, 1)
            self.assertIn(injected + ":4: atof reads numbers with the process's locale",
                          failed.stdout)
            self.assertNotIn("clean.cpp", failed.stdout)


if __name__ == "__main__":
    unittest.main()
