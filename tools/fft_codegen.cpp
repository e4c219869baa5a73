// Writes the FFT library's generated sources; a test regenerates them and compares them with the
// committed ones byte for byte.
//
//   fft_codegen twin <dir>/<name>.cpp <out>/<name>_c128.gen.cpp
//       the double-precision twin of a single-precision codelet file: every Complex64 becomes
//       Complex128, the variables the file defines (shared by both precisions) are left out,
//       and the declarations that grew are laid out again within 100 columns.
//   fft_codegen rows <rows.txt> <out-dir>
//       one codelet_init_<section>.gen.cpp per [section] of the registration rows (the rows
//       file says how they are written).
//
// Exit 0 when every file was written; 1 with a message on stderr otherwise.

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kColumns = 100;

std::vector<std::string> readLines(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void writeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string baseName(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

std::string replaceAll(std::string s, std::string_view from, std::string_view to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
    s.replace(at, from.size(), to);
  }
  return s;
}

// Words of text as "// " comment lines of at most kColumns columns.
std::string commentBlock(const std::string& text) {
  std::istringstream words(text);
  std::string out;
  std::string line = "//";
  for (std::string w; words >> w;) {
    if (line.size() + 1 + w.size() > kColumns) {
      out += line + "\n";
      line = "//";
    }
    line += " " + w;
  }
  return out + line + "\n";
}

// Items laid out after head, separated by ", " and closed by tail: as many per line as fit in
// kColumns, the following lines indented to indent columns.
std::string packed(const std::string& head, const std::vector<std::string>& items,
                   const std::string& tail, std::size_t indent) {
  std::string out;
  std::string line = head;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::string piece = items[i] + (i + 1 < items.size() ? "," : tail);
    const bool first = line.size() == head.size();
    if (!first && line.size() + 1 + piece.size() > kColumns) {
      out += line + "\n";
      line = std::string(indent, ' ') + piece;
    } else {
      line += (first ? "" : " ") + piece;
    }
  }
  return out + line + "\n";
}

// --- twin -------------------------------------------------------------------------------------

// Depth change of parentheses on a line.
int parenBalance(const std::string& line) {
  int d = 0;
  for (char c : line) d += c == '(' ? 1 : c == ')' ? -1 : 0;
  return d;
}

// A statement of one or more lines whose text changed, laid out again: its first parenthesised
// list (outside template brackets) packed, the continuation aligned after the parenthesis.
std::string relayout(const std::vector<std::string>& lines) {
  std::string joined = lines[0];
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const auto first = lines[i].find_first_not_of(' ');
    const std::string rest = lines[i].substr(first == std::string::npos ? lines[i].size() : first);
    joined += (joined.back() == '(' ? "" : " ") + rest;
  }
  std::size_t open = std::string::npos;
  int angle = 0;
  for (std::size_t i = 0; i < joined.size(); ++i) {
    if (joined[i] == '<') ++angle;
    if (joined[i] == '>') --angle;
    if (joined[i] == '(' && angle == 0) {
      open = i;
      break;
    }
  }
  if (open == std::string::npos) return joined + "\n";
  std::vector<std::string> items;
  std::string item;
  int depth = 0;
  std::size_t close = std::string::npos;
  for (std::size_t i = open + 1; i < joined.size() && close == std::string::npos; ++i) {
    const char c = joined[i];
    if (c == '(' || c == '<') ++depth;
    if (c == '>') --depth;
    if (c == ')') {
      if (depth == 0) {
        close = i;
        break;
      }
      --depth;
    }
    if (c == ',' && depth == 0) {
      items.push_back(item);
      item.clear();
      continue;
    }
    if (!(item.empty() && c == ' ')) item += c;
  }
  if (close == std::string::npos) throw std::runtime_error("unbalanced list: " + joined);
  if (!item.empty()) items.push_back(item);
  if (items.empty()) return joined + "\n";
  return packed(joined.substr(0, open + 1), items, joined.substr(close), open + 1);
}

std::string twin(const std::string& sourcePath) {
  const std::vector<std::string> src = readLines(sourcePath);
  const std::string name = baseName(sourcePath);
  std::string out = commentBlock("Generated by tools/fft_codegen.cpp from " + name +
                                 ": the same code for Complex128 (double precision). Do not "
                                 "edit: change " + name + " or what it calls, and regenerate.") +
                    "\n";
  for (std::size_t i = 0; i < src.size();) {
    // A definition at namespace level is shared by both precisions: the twin leaves it out,
    // with the blank line after it.
    if (startsWith(src[i], "constinit ")) {
      ++i;
      if (i < src.size() && src[i].empty()) ++i;
      continue;
    }
    std::vector<std::string> statement{src[i]};
    int depth = parenBalance(src[i]);
    ++i;
    while (depth > 0 && i < src.size()) {
      statement.push_back(src[i]);
      depth += parenBalance(src[i]);
      ++i;
    }
    bool changed = false;
    bool tooLong = false;
    for (std::string& line : statement) {
      const std::string wide = replaceAll(line, "Complex64", "Complex128");
      changed |= wide != line;
      line = wide;
      tooLong |= line.size() > kColumns;
    }
    if (changed && (statement.size() > 1 || tooLong)) {
      out += relayout(statement);
    } else {
      for (const std::string& line : statement) out += line + "\n";
    }
  }
  return out;
}

// --- rows -------------------------------------------------------------------------------------

struct Table {
  std::string type;      // Complex64 or Complex128
  std::string name;      // the row array
  std::string function;  // the registration step that registers it
  std::vector<std::string> body;  // rows and comments, written
};

struct Section {
  std::string comment;
  std::vector<std::string> includes;
  std::vector<std::string> usingNamespaces;
  std::vector<Table> tables;
  std::set<std::string> names;  // fftypes names the rows use
};

const std::map<std::string, std::string> kLevels = {{"none", "SIMDNone"},
                                                    {"sse2", "SIMDSSE2"},
                                                    {"sse3", "SIMDSSE3"},
                                                    {"avx2", "SIMDAVX2"},
                                                    {"avx512", "SIMDAVX512"}};
const std::map<std::string, std::string> kTypes = {{"dit", "KernelTypeDIT"},
                                                   {"core", "KernelTypeCore"}};

std::string lookup(const std::map<std::string, std::string>& m, const std::string& key,
                   const std::string& line) {
  const auto it = m.find(key);
  if (it == m.end()) throw std::runtime_error("unknown word " + key + " in row: " + line);
  return it->second;
}

std::string inverseOf(const std::string& forward, const std::string& line) {
  if (startsWith(forward, "forward")) return "inverse" + forward.substr(7);
  if (startsWith(forward, "Forward")) return "Inverse" + forward.substr(7);
  throw std::runtime_error("forward function expected in row: " + line);
}

std::string row(const std::string& line, Section& s) {
  std::istringstream in(line);
  std::vector<std::string> w;
  for (std::string word; in >> word;) w.push_back(word);
  if (w.size() != 6 && w.size() != 7 && w.size() != 9) {
    throw std::runtime_error("a row has 6, 7 or 9 words: " + line);
  }
  const std::string level = lookup(kLevels, w[2], line);
  const std::string type = lookup(kTypes, w[5], line);
  s.names.insert(level);
  s.names.insert(type);
  std::vector<std::string> fields = {
      "{" + w[0], w[1], inverseOf(w[1], line), level, "\"" + w[3] + "\"", w[4], type};
  if (w.size() >= 7) {
    fields.push_back(lookup(kLevels, w[6], line));
    s.names.insert(fields.back());
  }
  if (w.size() == 9) {
    fields.push_back(w[7]);
    fields.push_back(w[8]);
  }
  return packed("    ", fields, "},", 5);
}

std::map<std::string, Section> parseRows(const std::string& path) {
  std::map<std::string, Section> sections;
  Section* s = nullptr;
  std::vector<std::string> pendingComments;
  for (const std::string& line : readLines(path)) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      const auto end = line.find(']');
      if (end == std::string::npos) throw std::runtime_error("bad section: " + line);
      s = &sections[line.substr(1, end - 1)];
      continue;
    }
    if (s == nullptr) throw std::runtime_error("line before any section: " + line);
    if (startsWith(line, "comment ")) {
      s->comment += (s->comment.empty() ? "" : " ") + line.substr(8);
    } else if (startsWith(line, "include ")) {
      s->includes.push_back(line.substr(8));
    } else if (startsWith(line, "using-namespace ")) {
      s->usingNamespaces.push_back(line.substr(16));
    } else if (startsWith(line, "table ")) {
      std::istringstream in(line.substr(6));
      Table t;
      in >> t.type >> t.name >> t.function;
      if (t.function.empty() || (t.type != "Complex64" && t.type != "Complex128")) {
        throw std::runtime_error("bad table: " + line);
      }
      s->tables.push_back(t);
    } else if (startsWith(line, "//")) {
      if (s->tables.empty()) throw std::runtime_error("comment outside a table: " + line);
      s->tables.back().body.push_back("    " + line + "\n");
    } else {
      if (s->tables.empty()) throw std::runtime_error("row outside a table: " + line);
      s->tables.back().body.push_back(row(line, *s));
    }
  }
  return sections;
}

std::string rowsFile(const std::string& rowsName, const Section& s) {
  std::string out = commentBlock(s.comment);
  out += "//\n";
  out += commentBlock("Generated by tools/fft_codegen.cpp from " + rowsName +
                      ". Do not edit: change the rows there and regenerate.");
  std::set<std::string> includes(s.includes.begin(), s.includes.end());
  includes.insert("ostrel-fft/internal/kernels/codelet_registry.hpp");
  out += "\n";
  for (const std::string& inc : includes) out += "#include \"" + inc + "\"\n";
  out += "\nnamespace ostrel::fft::kernels {\nnamespace {\n\n";
  for (const std::string& ns : s.usingNamespaces) out += "using namespace " + ns + ";\n";
  std::set<std::string> names = s.names;
  for (const Table& t : s.tables) names.insert(t.type);
  for (const std::string& n : names) out += "using fftypes::" + n + ";\n";
  for (const Table& t : s.tables) {
    out += "\nconstexpr CodeletRow<" + t.type + "> " + t.name + "[] = {\n";
    for (const std::string& b : t.body) out += b;
    out += "};\n";
  }
  out += "\n}  // namespace\n";
  for (const Table& t : s.tables) {
    out += "\nvoid " + t.function + "() { detail::registerRows(" + t.name + "); }\n";
  }
  out += "\n}  // namespace ostrel::fft::kernels\n";
  return out;
}

int run(const std::vector<std::string>& args) {
  if (args.size() == 3 && args[0] == "twin") {
    writeFile(args[2], twin(args[1]));
    return 0;
  }
  if (args.size() == 3 && args[0] == "rows") {
    for (const auto& [name, section] : parseRows(args[1])) {
      writeFile(args[2] + "/codelet_init_" + name + ".gen.cpp", rowsFile(baseName(args[1]), section));
    }
    return 0;
  }
  std::fprintf(stderr, "usage: fft_codegen twin SOURCE OUT | rows ROWS OUTDIR\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fft_codegen: %s\n", e.what());
    return 1;
  }
}
