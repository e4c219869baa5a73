/*
 * Expands format strings into text without consulting the locale and gathers the errors passed to
 * %w. formatAll parses each directive, takes the next argument, renders it by its kind and hands
 * the text to pad for sign and width. Format and Wrapf share that path and differ in whether they
 * pass a list for the wrapped errors. A missing verb or argument leaves a marker in the output
 * instead of stopping the call.
 */
#include "support/format.hpp"

#include "support/utf8.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

namespace support {
namespace {

// A width or prec of -1 means "not given", which differs from an explicit 0: "%.0f" rounds to a
// whole number, while "%f" gets six decimals.
struct VerbFlags {
  bool minus = false, plus = false, space = false, zero = false;
  int width = -1;
  int prec = -1;
};

// Digits and decimal exponent of the shortest round-trip form: value = 0.d1d2... * 10^dp.
struct Digits {
  // Not null-terminated; nd tells how much is used. The shortest form of a double needs at most 17
  // digits.
  char d[32];
  int nd = 0;
  int dp = 0;
};

template <class F>
Digits shortestDigits(F v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  Digits out;
  const char* p = buf;
  if (*p == '-') ++p;
  for (; p < r.ptr && *p != 'e'; ++p) {
    if (*p != '.') out.d[out.nd++] = *p;
  }
  int exp = 0;
  // from_chars accepts a minus sign but not a plus, so the plus has to be stepped over first.
  std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), r.ptr, exp);
  out.dp = exp + 1;
  // Drop trailing zeros ("0e+00" keeps one digit).
  while (out.nd > 1 && out.d[out.nd - 1] == '0') --out.nd;
  return out;
}

// Writes at least two exponent digits, so 6 becomes "e+06".
void appendExp(std::string& out, int exp) {
  out += 'e';
  out += exp < 0 ? '-' : '+';
  if (exp < 0) exp = -exp;
  if (exp < 10) out += '0';
  out += std::to_string(exp);
}

// The shortest %g/%e/%f layout of the digits.
void layoutShortest(std::string& out, const Digits& dg, char verb) {
  bool zero = dg.nd == 1 && dg.d[0] == '0';
  int exp = zero ? 0 : dg.dp - 1;
  // 123456 has exponent 5 and stays in fixed form; 1e6 has exponent 6 and becomes "1e+06".
  if (verb == 'g') verb = (exp < -4 || exp >= 6) ? 'e' : 'f';
  if (verb == 'e') {
    out += dg.d[0];
    if (dg.nd > 1) {
      out += '.';
      out.append(dg.d + 1, dg.nd - 1);
    }
    appendExp(out, exp);
    return;
  }
  // Fixed form.
  int dp = zero ? 1 : dg.dp;
  // The value is below 1, so -dp zeros follow the point: 0.0001 has the digit 1 and dp = -3,
  // giving "0." + "000" + "1".
  if (dp <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-dp), '0');
    out.append(dg.d, dg.nd);
    return;
  }
  // Places beyond the stored digits are filled with zeros: 20000 is the digit 2 with dp = 5.
  for (int i = 0; i < dp; ++i) out += i < dg.nd ? dg.d[i] : '0';
  if (dg.nd > dp) {
    out += '.';
    out.append(dg.d + dp, dg.nd - dp);
  }
}

template <class F>
std::string floatText(F v, char verb, int prec) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  std::string out;
  // signbit also sees the sign of negative zero, which a comparison with 0 would miss, so -0.0
  // prints as "-0".
  if (std::signbit(v)) out += '-';
  F a = std::fabs(v);
  if (prec < 0) {
    layoutShortest(out, shortestDigits(a), verb == 'v' ? 'g' : verb);
    return out;
  }
  char buf[512];
  std::chars_format f = verb == 'e'   ? std::chars_format::scientific
                        : verb == 'f' ? std::chars_format::fixed
                                      : std::chars_format::general;
  auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(a), f, prec);
  // A large precision can outgrow buf, since a double in fixed form may already take 309 digits
  // before the point; the marker then replaces the number.
  if (r.ec != std::errc()) return out + "%!(BADPREC)";
  out.append(buf, r.ptr);
  return out;
}

void pad(std::string& out, std::string body, const VerbFlags& sp, bool numeric) {
  // The sign is added before the width is measured, so it counts towards it. Text that already has
  // one, such as "+Inf", gets no second.
  if (numeric && (sp.plus || sp.space) && !body.empty() && body[0] != '-' && body[0] != '+') {
    body.insert(body.begin(), sp.plus ? '+' : ' ');
  }
  // Width is a minimum counted in bytes; longer text is never cut.
  if (sp.width < 0 || static_cast<int>(body.size()) >= sp.width) {
    out += body;
    return;
  }
  size_t fill = static_cast<size_t>(sp.width) - body.size();
  if (sp.minus) {
    out += body;
    out.append(fill, ' ');
  } else if (sp.zero && numeric) {
    // Zeros go between the sign and the digits: -12 under "%05d" becomes "-0012".
    size_t sign = (!body.empty() && (body[0] == '-' || body[0] == '+' || body[0] == ' ')) ? 1 : 0;
    out.append(body, 0, sign);
    out.append(fill, '0');
    out.append(body, sign, std::string::npos);
  } else {
    out.append(fill, ' ');
    out += body;
  }
}

std::string intText(const FormatArg& a, char verb) {
  bool neg = a.kind() == FormatArg::Kind::Int && a.i() < 0;
  // Negating in unsigned arithmetic also works for the lowest int64_t, whose magnitude does not
  // fit in the signed type.
  uint64_t mag = a.kind() == FormatArg::Kind::Int
                     ? (neg ? 0 - static_cast<uint64_t>(a.i()) : static_cast<uint64_t>(a.i()))
                     : a.u();
  char buf[32];
  int base = (verb == 'x' || verb == 'X') ? 16 : 10;
  auto r = std::to_chars(buf, buf + sizeof buf, mag, base);
  std::string s(buf, r.ptr);
  if (verb == 'X') {
    for (auto& c : s) {
      if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return neg ? "-" + s : s;
}

// Tells Quote which runes may appear as they are. Besides control characters it rejects the soft
// hyphen, surrogates, the byte order mark and the line separators and direction controls from
// 0x2028 to 0x202e.
bool isPrintRune(uint32_t r) {
  if (r < 0x20 || r == 0x7f) return false;
  if (r >= 0x80 && r < 0xa0) return false;
  if (r == 0xad) return false;
  if (r >= 0xd800 && r < 0xe000) return false;
  if (r == 0xfeff || r == 0xfffe || r == 0xffff) return false;
  if (r >= 0x2028 && r <= 0x202e) return false;
  return r <= 0x10ffff;
}

void appendHex(std::string& out, uint32_t v, int digits) {
  static const char hex[] = "0123456789abcdef";
  for (int k = digits - 1; k >= 0; --k) out += hex[(v >> (4 * k)) & 0xf];
}

std::string errorArgText(const FormatArg& a) {
  switch (a.kind()) {
    case FormatArg::Kind::Err:
      // An empty Error shows as "<nil>", although its own Message() is an empty string.
      return a.err() ? a.err().Message() : "<nil>";
    case FormatArg::Kind::Text:
      return std::string(a.s());
    default:
      return "%!w(BADTYPE)";
  }
}

// Arguments are used strictly from left to right, one per directive, and "%%" takes none. wrapped
// may be null, in which case %w only prints the message.
std::string formatAll(std::string_view fmt, std::span<const FormatArg> args,
                      std::vector<Error>* wrapped) {
  std::string out;
  size_t argi = 0;
  for (size_t i = 0; i < fmt.size(); ++i) {
    char c = fmt[i];
    if (c != '%') {
      out += c;
      continue;
    }
    if (++i >= fmt.size()) {
      out += "%!(NOVERB)";
      break;
    }
    VerbFlags sp;
    // Flags may come in any order, and '#' is accepted without effect. A leading 0 is consumed
    // here, so "%03d" means the zero flag and width 3.
    for (; i < fmt.size(); ++i) {
      char f = fmt[i];
      if (f == '-') sp.minus = true;
      else if (f == '+') sp.plus = true;
      else if (f == ' ') sp.space = true;
      else if (f == '0') sp.zero = true;
      else if (f == '#') continue;
      else break;
    }
    while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') {
      // The first digit replaces the -1 instead of extending it: "%12d" goes from -1 to 1 to 12.
      sp.width = (sp.width < 0 ? 0 : sp.width * 10) + (fmt[i++] - '0');
    }
    if (i < fmt.size() && fmt[i] == '.') {
      ++i;
      // A point without digits means precision 0.
      sp.prec = 0;
      while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') sp.prec = sp.prec * 10 + (fmt[i++] - '0');
    }
    if (i >= fmt.size()) {
      out += "%!(NOVERB)";
      break;
    }
    char verb = fmt[i];
    if (verb == '%') {
      out += '%';
      continue;
    }
    if (argi >= args.size()) {
      out += "%!";
      out += verb;
      out += "(MISSING)";
      continue;
    }
    const FormatArg& a = args[argi++];
    using K = FormatArg::Kind;
    switch (a.kind()) {
      case K::Int:
      case K::Uint:
        if (verb == 'v' || verb == 'd' || verb == 'x' || verb == 'X') {
          pad(out, intText(a, verb == 'v' ? 'd' : verb), sp, true);
        } else if (verb == 'c') {
          pad(out, std::string(1, static_cast<char>(a.i())), sp, false);
        } else {
          out += "%!";
          out += verb;
          out += "(int=" + intText(a, 'd') + ")";
        }
        break;
      case K::Float32:
      case K::Float64: {
        char v = (verb == 'v') ? 'g' : verb;
        if (v != 'g' && v != 'e' && v != 'f') {
          out += "%!";
          out += verb;
          out += "(float)";
          break;
        }
        int prec = sp.prec;
        // %g without a precision keeps -1 and so prints the shortest digits, not six significant
        // ones.
        if (prec < 0 && (v == 'e' || v == 'f') && verb != 'v') prec = 6;
        // The argument was widened from a float, so narrowing it back is exact and restores the
        // float's own digits: 0.1f prints as "0.1".
        std::string body = a.kind() == K::Float32 ? floatText(static_cast<float>(a.d()), v, prec)
                                                  : floatText(a.d(), v, prec);
        pad(out, std::move(body), sp, true);
        break;
      }
      case K::Text:
        if (verb == 'q') pad(out, Quote(a.s()), sp, false);
        else if (verb == 's' || verb == 'v' || verb == 'w') pad(out, std::string(a.s()), sp, false);
        else {
          out += "%!";
          out += verb;
          out += "(string=" + std::string(a.s()) + ")";
        }
        break;
      case K::Err:
        // An empty error still prints but adds no cause, so the wrapped list holds real errors
        // only.
        if (verb == 'w' && wrapped && a.err()) wrapped->push_back(a.err());
        if (verb == 'q') pad(out, Quote(errorArgText(a)), sp, false);
        else pad(out, errorArgText(a), sp, false);
        break;
      case K::Bool:
        pad(out, a.b() ? "true" : "false", sp, false);
        break;
    }
  }
  // One marker stands for the leftover arguments, however many there are.
  if (argi < args.size()) {
    out += "%!(EXTRA)";
  }
  return out;
}

}  // namespace

std::string FormatFloat(double v) { return floatText(v, 'g', -1); }
std::string FormatFloat32(float v) { return floatText(v, 'g', -1); }

std::string Quote(std::string_view s) {
  std::string out = "\"";
  for (size_t i = 0; i < s.size();) {
    const DecodedRune d = DecodeRune(s, i);
    const uint32_t r = d.value;
    const size_t n = d.width;
    // Only the offending byte is escaped, and decoding resumes at the very next one, so valid text
    // after it survives.
    if (!d.valid) {
      out += "\\x";
      appendHex(out, static_cast<unsigned char>(s[i]), 2);
      ++i;
      continue;
    }
    if (r == '"' || r == '\\') {
      out += '\\';
      out += static_cast<char>(r);
    } else if (isPrintRune(r)) {
      out.append(s.substr(i, n));
    } else {
      switch (r) {
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        default:
          if (r < ' ' || r == 0x7f) {
            out += "\\x";
            appendHex(out, r, 2);
          } else if (r < 0x10000) {
            out += "\\u";
            appendHex(out, r, 4);
          } else {
            out += "\\U";
            appendHex(out, r, 8);
          }
      }
    }
    i += n;
  }
  out += '"';
  return out;
}

namespace detail {

std::string Format(std::string_view fmt, std::span<const FormatArg> args) {
  return formatAll(fmt, args, nullptr);
}

// The result is a non-empty Error even when no %w argument supplied a cause.
Error Wrapf(std::string_view fmt, std::span<const FormatArg> args) {
  std::vector<Error> wrapped;
  std::string msg = formatAll(fmt, args, &wrapped);
  return Error(std::make_shared<WrapError>(std::move(msg), std::move(wrapped)));
}

}  // namespace detail
}  // namespace support
