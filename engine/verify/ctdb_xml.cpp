/*
 * Walks a small XML reply in one forward pass without building a tree. walkCtdbXml finds each '<',
 * skips comments and processing instructions, and matches end tags against a stack of open element
 * names. It hands each start tag to readTag, which parses the name and the quoted attributes and
 * resolves entities through unescape and appendUtf8. The caller's callback gets each start tag
 * with its depth before the element is pushed, so parents are seen before children. Any error
 * stops the walk at once and leaves a reason in error.
 */
#include "verify/ctdb_xml.h"

#include <charconv>
#include <cstdint>
#include <vector>

namespace vlr::verify {

namespace {

using Attributes = CtdbAttributes;

// Only these four ASCII whitespace bytes count; any other control byte ends a name or makes the
// tag malformed.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The same set is accepted for the first character of a name and for the rest; a byte above 0x7F
// is never a name character.
bool isNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
        || c == ':' || c == '.';
}

// Picks one to four UTF-8 bytes by range. For example, 0xE9 gives 0xC3 (0xC0 | 0xE9 >> 6) and then
// 0xA9 (0x80 | 0x29). The caller keeps cp within 1..0x10FFFF.
void appendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// An attribute value with its five named entities and numeric references resolved.
bool unescape(std::string_view raw, std::string& out)
{
    // out is cleared first, so after a failure it holds a partial value that must not be used.
    out.clear();
    for (size_t i = 0; i < raw.size(); ++i) {
        // A raw '<' fails the whole value.
        if (raw[i] == '<')
            return false;
        if (raw[i] != '&') {
            out += raw[i];
            continue;
        }
        // The ';' must come within 10 bytes of the '&', so a reference name has at most nine
        // characters and a stray '&' cannot scan far ahead.
        const size_t end = raw.find(';', i);
        if (end == std::string_view::npos || end - i > 10)
            return false;
        const std::string_view name = raw.substr(i + 1, end - i - 1);
        if (name == "amp")
            out += '&';
        else if (name == "lt")
            out += '<';
        else if (name == "gt")
            out += '>';
        else if (name == "quot")
            out += '"';
        else if (name == "apos")
            out += '\'';
        else if (name.size() > 1 && name[0] == '#') {
            // "&#65;" and "&#x41;" both give 'A'. Only a lowercase x selects base 16, and the
            // digits after it must fill the rest of the name.
            const bool hex = name[1] == 'x';
            uint32_t cp = 0;
            const char* from = name.data() + (hex ? 2 : 1);
            const auto [at, ec] = std::from_chars(from, name.data() + name.size(), cp, hex ? 16 : 10);
            // Rejects characters left after the digits, an empty digit run (from_chars fails),
            // zero, and values above the Unicode maximum.
            if (ec != std::errc() || at != name.data() + name.size() || cp == 0 || cp > 0x10FFFF)
                return false;
            appendUtf8(out, cp);
        } else
            return false;
        // Moves to the ';', and the loop's ++i resumes after it.
        i = end;
    }
    return true;
}

// Reads the tag that starts at body[pos] == '<' (not a comment, declaration or end tag).
bool readTag(std::string_view body, size_t& pos, std::string& name, Attributes& attributes, bool& empty)
{
    // The name must begin right after '<', so "< a>" is refused.
    size_t i = pos + 1;
    const size_t nameFrom = i;
    while (i < body.size() && isNameChar(body[i]))
        ++i;
    if (i == nameFrom)
        return false;
    name.assign(body.substr(nameFrom, i - nameFrom));
    // Clears the reused out-parameters so nothing carries over from the previous tag.
    attributes.clear();
    empty = false;
    // Each turn skips whitespace, then either ends the tag on '>' or "/>" or reads one key="value"
    // pair. Running off the end of the body at any point makes the tag malformed.
    for (;;) {
        while (i < body.size() && isSpace(body[i]))
            ++i;
        if (i >= body.size())
            return false;
        if (body[i] == '>') {
            // pos moves only on success, so on failure the caller still holds the position of the
            // '<'.
            pos = i + 1;
            return true;
        }
        if (body[i] == '/') {
            if (i + 1 >= body.size() || body[i + 1] != '>')
                return false;
            empty = true;
            pos = i + 2;
            return true;
        }
        const size_t keyFrom = i;
        while (i < body.size() && isNameChar(body[i]))
            ++i;
        if (i == keyFrom)
            return false;
        const std::string key(body.substr(keyFrom, i - keyFrom));
        while (i < body.size() && isSpace(body[i]))
            ++i;
        if (i >= body.size() || body[i] != '=')
            return false;
        ++i;
        while (i < body.size() && isSpace(body[i]))
            ++i;
        // Both quote kinds are accepted. The value runs to the next matching quote, so the other
        // kind may appear inside it.
        if (i >= body.size() || (body[i] != '"' && body[i] != '\''))
            return false;
        const char quote = body[i++];
        const size_t close = body.find(quote, i);
        if (close == std::string_view::npos)
            return false;
        std::string value;
        // A key given twice makes the whole tag malformed.
        if (!unescape(body.substr(i, close - i), value) || attributes.count(key))
            return false;
        attributes.emplace(key, std::move(value));
        i = close + 1;
    }
}

} // namespace

bool walkCtdbXml(std::string_view body, const CtdbElementFn& element, std::string& error)
{
    // The size limit is checked before any scanning.
    if (body.size() > kMaxCtdbReplyBytes) {
        error = "the reply is larger than " + std::to_string(kMaxCtdbReplyBytes) + " bytes";
        return false;
    }
    if (body.empty()) {
        error = "the reply is empty";
        return false;
    }
    // Its size is the depth passed to the callback.
    std::vector<std::string> open; // element names from the root down
    bool rootSeen = false;
    std::string name;
    Attributes attributes;
    for (size_t pos = 0; pos < body.size();) {
        const size_t lt = body.find('<', pos);
        // No '<' remains, so the loop ends. The root checks after the loop decide the result.
        if (lt == std::string_view::npos) {
            pos = body.size();
            break;
        }
        // While no element is open, only whitespace and the UTF-8 byte-order mark bytes may come
        // before a '<'. Text inside elements is never looked at.
        if (open.empty()
            && body.substr(pos, lt - pos).find_first_not_of(" \t\r\n\xEF\xBB\xBF")
                != std::string_view::npos) {
            error = "text outside the document's root";
            return false;
        }
        pos = lt;
        if (body.substr(pos, 4) == "<!--") {
            const size_t end = body.find("-->", pos + 4);
            // An unterminated comment or declaration ends the scan. The final check then reports
            // the reply cut short if an element is still open.
            if (end == std::string_view::npos)
                break;
            pos = end + 3;
            continue;
        }
        if (body.substr(pos, 2) == "<?") {
            const size_t end = body.find("?>", pos + 2);
            if (end == std::string_view::npos)
                break;
            pos = end + 2;
            continue;
        }
        // Comments were handled above, so this catches document types and CDATA.
        if (body.substr(pos, 2) == "<!") {
            error = "a document type or CDATA section, which the reply never has";
            return false;
        }
        if (body.substr(pos, 2) == "</") {
            // Trailing whitespace before '>' is trimmed, so "</ctdb >" matches ctdb; leading
            // whitespace is not trimmed.
            const size_t end = body.find('>', pos);
            if (end == std::string_view::npos)
                break;
            std::string_view closing = body.substr(pos + 2, end - pos - 2);
            while (!closing.empty() && isSpace(closing.back()))
                closing.remove_suffix(1);
            if (open.empty() || closing != open.back()) {
                // The name in the message is capped at 40 bytes.
                error = "mismatched end tag </" + std::string(closing.substr(0, 40)) + ">";
                return false;
            }
            open.pop_back();
            pos = end + 1;
            continue;
        }
        bool empty = false;
        if (!readTag(body, pos, name, attributes, empty)) {
            error = "malformed tag at byte " + std::to_string(lt);
            return false;
        }
        // A start tag with nothing open is a root. The first one must be ctdb, and any later one
        // is refused, even after the first has closed.
        if (open.empty()) {
            if (rootSeen || name != "ctdb") {
                error = rootSeen ? "a second root element"
                                 : "the root element is <" + name.substr(0, 40) + ">, not <ctdb>";
                return false;
            }
            rootSeen = true;
        }
        // The callback runs before the push, so depth counts the parents: 0 for the root.
        if (!element(open.size(), name, attributes, error))
            return false;
        if (!empty) {
            // At most 32 elements may be open. A self-closing tag at that depth is still accepted,
            // because it is never pushed.
            if (open.size() >= 32) {
                error = "elements nested too deeply";
                return false;
            }
            open.push_back(name);
        }
    }
    // Success needs a root that was seen and then fully closed.
    if (!rootSeen || !open.empty()) {
        error = rootSeen ? "the reply is cut short" : "no <ctdb> element";
        return false;
    }
    return true;
}

} // namespace vlr::verify
