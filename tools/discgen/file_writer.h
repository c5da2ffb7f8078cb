// Writes a file whole or in pieces; every write and the close are checked, failures throw.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace discgen {

class FileWriter {
public:
    explicit FileWriter(std::string path);
    void write(const uint8_t* data, size_t size);
    void close();

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    [[noreturn]] void fail(const char* what) const;
    std::string path_;
    std::unique_ptr<std::FILE, Closer> file_;
};

void writeTextFile(const std::string& path, const std::string& text);

} // namespace discgen
