// vulser-fade: fades text from the command line or standard input.
//
//   vulser-fade [--format NAME] [--wave] [--merge] -c COLOUR -c COLOUR [-c COLOUR ...] [TEXT ...]
#include "formats.h"

#include "text/utf8.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>
#endif

namespace {

constexpr const char* kUsage =
    "usage: vulser-fade [--format NAME] [--wave] [--merge] -c COLOUR -c COLOUR [-c COLOUR ...] [TEXT ...]\n"
    "  COLOUR  six hex digits red, green, blue (FF8000 or #ff8000); 2 to 5 colours\n"
    "  TEXT    the words to fade, joined by single blanks; without TEXT every line\n"
    "          of standard input (UTF-8) is faded on its own\n"
    "  --format NAME  what to write each line as:\n"
    "           classic        chat HTML, <Font Color=#RRGGBB> per character (the default)\n"
    "           html           <span style=\"color:#rrggbb\"> per character\n"
    "           bbcode         [color=#RRGGBB]c[/color]\n"
    "           minimessage    <#rrggbb>c\n"
    "           ampersand-hex  &#RRGGBBc\n"
    "           ansi           24-bit terminal colours (also --ansi)\n"
    "           json           an array of {\"c\": \"x\", \"rgb\": \"RRGGBB\"}, one per character\n"
    "  --wave   raise and lower the characters in turn (classic, html, json)\n"
    "  --merge  neighbours of one colour share a tag, blanks take none (all but json)\n";

struct Failure {
  std::string message;
};

// Standard output refused what we wrote (full, closed, gone).
struct WriteFailure {
  int error;
};

void Write(std::string_view bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) throw WriteFailure{errno};
}

std::optional<vulser::Colour> ParseColour(std::string_view text) {
  if (!text.empty() && text[0] == '#') text.remove_prefix(1);
  if (text.size() != 6) return std::nullopt;
  int rgb[3];
  for (int i = 0; i < 3; ++i) {
    int value = 0;
    for (char c : text.substr(2 * i, 2)) {
      value *= 16;
      if (c >= '0' && c <= '9') value += c - '0';
      else if (c >= 'A' && c <= 'F') value += c - 'A' + 10;
      else if (c >= 'a' && c <= 'f') value += c - 'a' + 10;
      else return std::nullopt;
    }
    rgb[i] = value;
  }
  return vulser::RgbToColour(rgb[0], rgb[1], rgb[2]);
}

#ifdef _WIN32
// UTF-16 that is no Unicode: a surrogate without its partner. (Windows XP
// has no flag that makes the conversion refuse it.)
bool HasLoneSurrogate(const wchar_t* text) {
  for (; *text != 0; ++text) {
    if (*text >= 0xD800 && *text <= 0xDBFF && text[1] >= 0xDC00 && text[1] <= 0xDFFF) {
      ++text;
    } else if (*text >= 0xD800 && *text <= 0xDFFF) {
      return true;
    }
  }
  return false;
}
#endif

// The arguments as UTF-8. On Windows they are read as UTF-16 from the
// command line, since argv holds them in the ANSI code page.
std::vector<std::string> Arguments(int argc, char** argv) {
#ifdef _WIN32
  (void)argc, (void)argv;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 0; wide != nullptr && i < count; ++i) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    if (n <= 0 || HasLoneSurrogate(wide[i])) {
      LocalFree(wide);
      throw Failure{"argument " + std::to_string(i) + " is not valid Unicode"};
    }
    std::string arg(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, arg.data(), n, nullptr, nullptr);
    arg.pop_back();
    args.push_back(std::move(arg));
  }
  LocalFree(wide);
  // Bytes in and out exactly: lines end in a line feed, not CR LF.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stdin), _O_BINARY);
  return args;
#else
  return std::vector<std::string>(argv, argv + argc);
#endif
}

int Run(const std::vector<std::string>& argv) {
  namespace formats = vulser::formats;
  std::string formatName = "classic";
  bool help = false, ansi = false;
  formats::Options options;
  CLI::App app;
  app.set_help_flag();
  app.add_flag("-h,--help", help);
  // Read raw: bound to a vector, CLI11 would take a lone "" for no values.
  const auto* colourOption = app.add_option("-c")->type_name("COLOUR")->take_all();
  auto* format = app.add_option("--format", formatName)->type_name("NAME");
  app.add_flag("--ansi", ansi)->excludes(format);
  app.add_flag("--wave", options.wave);
  app.add_flag("--merge", options.merge);
  const auto* textOption = app.add_option("TEXT")->expected(0, -1)->allow_extra_args();
  // CLI11 takes the arguments after the program's name, last first.
  std::vector<std::string> args(argv.rbegin(), argv.rend() - (argv.empty() ? 0 : 1));
  try {
    app.parse(args);
  } catch (const CLI::ParseError& e) {
    throw Failure{e.what()};
  }
  if (help) {
    Write(kUsage);
    if (std::fflush(stdout) != 0) throw WriteFailure{errno};
    return 0;
  }
  const std::vector<std::string>& colourTexts = colourOption->results();
  const std::vector<std::string>& words = textOption->results();
  if (ansi) formatName = "ansi";
  const auto chosen = formats::FormatNamed(formatName);
  if (!chosen) throw Failure{"unknown format: " + formatName};
  if (options.wave && !formats::ShowsWave(*chosen)) {
    throw Failure{"--wave: " + formatName + " cannot show the wave"};
  }
  if (options.merge && !formats::Merges(*chosen)) {
    throw Failure{"--merge: " + formatName + " keeps one object per character"};
  }
  std::vector<vulser::Colour> colours;
  for (const auto& text : colourTexts) {
    const auto colour = ParseColour(text);
    if (!colour) throw Failure{"not a colour (six hex digits red, green, blue): " + text};
    colours.push_back(*colour);
  }
  if (colours.size() < 2 || colours.size() > 5) {
    throw Failure{"give 2 to 5 colours with -c, not " + std::to_string(colours.size())};
  }

  // The lines point into the input, which is read whole: every line is
  // checked before anything is written.
  std::string input;
  std::vector<std::string_view> lines;
  if (!words.empty()) {
    for (const auto& w : words) input += (input.empty() ? "" : " ") + w;
    lines.push_back(input);
  } else {
    input.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    const std::string_view all = input;
    for (std::size_t start = 0; start < all.size();) {
      std::size_t end = all.find('\n', start);
      const std::size_t next = end == std::string::npos ? all.size() : end + 1;
      if (end == std::string::npos) end = all.size();
      if (end > start && all[end - 1] == '\r') --end;
      lines.push_back(all.substr(start, end - start));
      start = next;
    }
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!vulser::utf8::IsValid(lines[i])) {
      throw Failure{words.empty() ? "line " + std::to_string(i + 1) + " of standard input is not valid UTF-8"
                                  : "the text is not valid UTF-8"};
    }
  }

  // One line at a time: at most one fade is held.
  for (const auto& line : lines) {
    Write(formats::Write(*chosen, colours, line, options));
    Write("\n");
  }
  if (std::fflush(stdout) != 0) throw WriteFailure{errno};
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(Arguments(argc, argv));
  } catch (const Failure& f) {
    std::fprintf(stderr, "vulser-fade: %s\n", f.message.c_str());
    return 2;
  } catch (const WriteFailure& f) {
    std::fprintf(stderr, "vulser-fade: cannot write the output: %s\n", std::strerror(f.error));
    return 1;
  }
}
