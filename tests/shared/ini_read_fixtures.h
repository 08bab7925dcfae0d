#pragma once

#include <string>
#include <vector>

// Settings files and the values a reader must find in them, shared by the reader's tests
// and by the comparison with the system's own profile reader on Windows.
namespace zentaline::test {

inline constexpr char kDefault[] = "<default>";

// A hand-written file with every kind of line a user or a Windows program leaves behind.
inline constexpr char kUntidy[] =
    "; settings written by hand\n"
    "top=before any header\n"
    "[  Sec One  ]\n"
    "  key1  =  value one  \n"
    "\ttabbed\t=\ttab value\t\n"
    "inner=a  b\n"
    "[MiXeD]\n"
    "KeY=mixed\n"
    "[Quotes]\n"
    "note=use [D] for doubles\n"
    "dq=\"hello world\"\n"
    "sq=' padded '\n"
    "spaced=  \"x\"  \n"
    "mismatch=\"abc'\n"
    "open=\"abc\n"
    "close=abc\"\n"
    "middle=a\"b\"c\n"
    "two=\"a\" \"b\"\n"
    "emptyquotes=\"\"\n"
    "lone=\"\n"
    "[Misc]\n"
    "inline=real ; not\n"
    ";semi=semi\n"
    "  ; indented=comment\n"
    "#hash=hash\n"
    "//slashes=slashes\n"
    "noequals\n"
    "=empty key\n"
    "split=a=b=c\n"
    "dup=first\n"
    "dup=second\n"
    "empty=\n"
    "spaces=   \n"
    "\n"
    "   \n"
    "[D]\n"
    "one=1\n"
    "[D]\n"
    "one=2\n"
    "onlysecond=2\n"
    "[After] junk\n"
    "a=after\n"
    "[A[B]\n"
    "b=ab\n"
    "[Sp ace]x]\n"
    "c=spx\n"
    "  [Indented]\n"
    "d=indented\n"
    "[NoClose\n"
    "e=still in Indented\n"
    "[]\n"
    "f=second empty-named section\n"
    "[window0]\n"
    "FontSize=20\n"
    "[\xC3\x84pfel]\n"
    "k=umlaut\n";

struct ReadCase {
  const char* section;
  const char* key;
  const char* expected;
};

inline constexpr ReadCase kUntidyCases[] = {
    // Blanks around names and values go; the names looked up are trimmed too.
    {"Sec One", "key1", "value one"},
    {"  Sec One ", " key1\t", "value one"},
    {"Sec One", "tabbed", "tab value"},
    {"Sec  One", "key1", kDefault},  // inner blanks count
    {"Sec One", "inner", "a  b"},
    // ASCII case does not matter; bytes from 0x80 up must match exactly.
    {"mixed", "KEY", "mixed"},
    {"WINDOW0", "fontsize", "20"},
    {"\xC3\x84PFEL", "K", "umlaut"},
    {"\xC3\xA4pfel", "k", kDefault},
    // One pair of matching enclosing quotes is removed, nothing else.
    {"Quotes", "dq", "hello world"},
    {"Quotes", "note", "use [D] for doubles"},  // a '[' inside a line starts nothing
    {"Quotes", "sq", " padded "},
    {"Quotes", "spaced", "x"},
    {"Quotes", "mismatch", "\"abc'"},
    {"Quotes", "open", "\"abc"},
    {"Quotes", "close", "abc\""},
    {"Quotes", "middle", "a\"b\"c"},
    {"Quotes", "two", "a\" \"b"},
    {"Quotes", "emptyquotes", ""},
    {"Quotes", "lone", "\""},
    // No inline comments; ';' lines are comments; '#' and '//' lines are entries.
    {"Misc", "inline", "real ; not"},
    {"Misc", ";semi", kDefault},
    {"Misc", "semi", kDefault},
    {"Misc", "; indented", kDefault},
    {"Misc", "#hash", "hash"},
    {"Misc", "//slashes", "slashes"},
    // A line without '=' is no entry; the empty key is one; split at the first '='.
    {"Misc", "noequals", kDefault},
    {"Misc", "", "empty key"},
    {"Misc", "split", "a=b=c"},
    // The first of duplicate keys wins; an empty value is not the default.
    {"Misc", "dup", "first"},
    {"Misc", "empty", ""},
    {"Misc", "spaces", ""},
    // Only the first of duplicate sections is searched.
    {"D", "one", "1"},
    {"D", "onlysecond", kDefault},
    // A header's name runs to the last ']'; what follows is ignored.
    {"After", "a", "after"},
    {"A[B", "b", "ab"},
    {"Sp ace]x", "c", "spx"},
    {"Indented", "d", "indented"},
    // "[NoClose" is no header: the entry after it stays in the section before.
    {"Indented", "e", "still in Indented"},
    {"NoClose", "e", kDefault},
    // Lines before the first header are section ""; the later "[]" is its duplicate.
    {"", "top", "before any header"},
    {"", "f", kDefault},
    // Missing key and section give the default as given.
    {"Misc", "missing", kDefault},
    {"Nowhere", "key1", kDefault},
};

// The same three entries in files with every kind of line end, a BOM and NUL bytes:
// [A] k=1, [B] k=2, [B] last=end.
struct LineEndFixture {
  const char* name;
  std::string bytes;
};

inline std::vector<LineEndFixture> LineEndFixtures() {
  using namespace std::string_literals;
  return {
      {"LF", "[A]\nk=1\n\n[B]\nk=2\nlast=end"s},
      {"CR LF", "[A]\r\nk=1\r\n\r\n[B]\r\nk=2\r\nlast=end\r\n"s},
      {"CR alone", "[A]\rk=1\r\r[B]\rk=2\rlast=end\r"s},
      {"mixed", "[A]\r\nk=1\r\r\n[B]\nk=2\rlast=end"s},
      {"BOM", "\xEF\xBB\xBF[A]\nk=1\n[B]\nk=2\nlast=end\n"s},
      // The value ends at the NUL; the rest of that line and of the file still count.
      {"NUL", "[A]\nk=1\0junk\n[B]\nk=2\0[C]\nlast=end\n"s},
  };
}

// Section "" is made by lines before the first header only when they hold an entry;
// otherwise a later "[]" is that section.
inline constexpr char kEmptyNamed[] = "; only a comment\n[]\nf=found\n[X]\ng=1\n";
inline constexpr ReadCase kEmptyNamedCases[] = {
    {"", "f", "found"},
    {"", "g", kDefault},
};

// Values longer than a read gives (2047 bytes).
inline std::string LongValue() { return std::string(2000, 'a') + std::string(1000, 'b'); }
inline std::string LongValues() {
  return "[L]\nlong=" + LongValue() + "\nquoted=\"" + LongValue() + "\"\nexact=" +
         std::string(2047, 'c') + "\n";
}

}  // namespace zentaline::test
