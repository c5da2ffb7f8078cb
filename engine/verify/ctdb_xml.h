// The little XML the CUETools database answers in: one <ctdb> root, elements with attributes, comments
// and the XML declaration; never a document type or CDATA. Text between elements is passed over.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace vlr::verify {

inline constexpr size_t kMaxCtdbReplyBytes = 4 << 20; // with metadata a few hundred KiB at most

using CtdbAttributes = std::map<std::string, std::string>;
// depth: 0 for the root, 1 for its children...; false (with error set) stops the walk.
using CtdbElementFn = std::function<bool(
    size_t depth, const std::string& name, const CtdbAttributes& attributes, std::string& error)>;

// Calls element for every start tag in document order, its attributes' entities resolved; false with the
// reason when the body is not a well-formed <ctdb> document, is larger than kMaxCtdbReplyBytes, or
// element refused one.
bool walkCtdbXml(std::string_view body, const CtdbElementFn& element, std::string& error);

} // namespace vlr::verify
