// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/platform/Text.h"

#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <cerrno>
#include <vector>

namespace tavro {

namespace {

// Converts with iconv; a sequence that cannot be converted becomes U+FFFD (or '?' in the
// narrow direction, which cannot happen for valid code points) and conversion goes on.
template <typename Out, typename In>
Out Convert(const char* to, const char* from, const In* data, size_t count, size_t inUnit,
            typename Out::value_type replacement) {
    Out out;
    // Empty input gives an empty result without opening a converter.
    if (count == 0) return out;
    iconv_t cd = iconv_open(to, from);
    // When iconv does not offer this pair of encodings, the result is empty rather than partial.
    if (cd == reinterpret_cast<iconv_t>(-1)) return out;
    char* in = const_cast<char*>(reinterpret_cast<const char*>(data));
    size_t inLeft = count * sizeof(In);
    // Four output bytes per input byte plus slack covers the usual growth, such as one UTF-8 byte
    // becoming a four-byte wchar_t. If the buffer still fills, iconv fails with E2BIG and the loop
    // drains it and calls again.
    std::vector<char> buffer(inLeft * 4 + 16);
    while (inLeft > 0) {
        char* outPtr = buffer.data();
        size_t outLeft = buffer.size();
        size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        const size_t produced = buffer.size() - outLeft;
        // Output converted before an error or a full buffer is kept, and its byte count is divided
        // by the output unit size.
        out.append(reinterpret_cast<const typename Out::value_type*>(buffer.data()),
                   produced / sizeof(typename Out::value_type));
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            // Invalid or truncated input: replace one input unit and go on.
            out.push_back(replacement);
            // At most one input unit is skipped (one byte from UTF-8, one wchar_t from wide) and
            // never past the end, so each unit that cannot be converted adds one replacement.
            size_t skip = inLeft < inUnit ? inLeft : inUnit;
            in += skip;
            inLeft -= skip;
        }
    }
    iconv_close(cd);
    return out;
}

locale_t Utf8Locale() {
    static locale_t loc = [] {
        // Made once on first use and kept for the process; plain "C" is the fallback when C.UTF-8
        // is not installed.
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        return l ? l : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
    }();
    return loc;
}

bool IsSpace(char c) {
    // Only these six ASCII characters count, so no byte of a multi-byte UTF-8 character is taken
    // for space.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

}  // namespace

std::wstring Utf8ToWide(std::string_view text) {
    return Convert<std::wstring>("WCHAR_T", "UTF-8", text.data(), text.size(), 1, L'\uFFFD');
}

std::string WideToUtf8(std::wstring_view text) {
    return Convert<std::string>("UTF-8", "WCHAR_T", text.data(), text.size(), sizeof(wchar_t), '?');
}

bool IsBlank(std::string_view text) {
    for (char c : text)
        if (!IsSpace(c)) return false;
    return true;
}

std::string TrimText(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && IsSpace(text[b]))
        ++b;
    // Stopping at b means an all-space text yields an empty string.
    while (e > b && IsSpace(text[e - 1]))
        --e;
    return std::string(text.substr(b, e - b));
}

std::string FileTitle(std::string_view path) {
    size_t slash = path.find_last_of('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    // dot > 0 keeps a name that only starts with a dot: ".profile" stays whole, while "x.tar.gz"
    // gives "x.tar".
    if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
    return std::string(name);
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    std::wstring wa = Utf8ToWide(a), wb = Utf8ToWide(b);
    if (wa.size() != wb.size()) return false;
    locale_t loc = Utf8Locale();
    for (size_t i = 0; i < wa.size(); ++i) {
        // Equal code points skip the locale lookup; the rest must lower-case to the same code
        // point, one character at a time.
        if (wa[i] == wb[i]) continue;
        if (towlower_l(static_cast<wint_t>(wa[i]), loc) !=
            towlower_l(static_cast<wint_t>(wb[i]), loc))
            return false;
    }
    return true;
}

}  // namespace tavro
