// The failure of one conversion: which file it concerns and why, in words for the diagnostic line.
#pragma once

#include <stdexcept>
#include <string>

namespace morrel {

class ConvertError : public std::runtime_error {
public:
    ConvertError(std::string file, const std::string& reason)
        : std::runtime_error(reason)
        , file_(std::move(file))
    { }
    const std::string& file() const { return file_; }

private:
    std::string file_;
};

} // namespace morrel
