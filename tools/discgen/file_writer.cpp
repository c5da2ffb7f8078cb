/*
 * Owns a stdio file through a unique_ptr whose deleter closes it, so a writer abandoned by an
 * exception still closes its file; each failure throws runtime_error naming the path and the errno
 * text.
 */
#include "file_writer.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace discgen {

FileWriter::FileWriter(std::string path)
    : path_(std::move(path))
    , file_(std::fopen(path_.c_str(), "wb"))
{
    if (!file_)
        fail("cannot create");
}

void FileWriter::write(const uint8_t* data, size_t size)
{
    if (size && std::fwrite(data, 1, size, file_.get()) != size)
        fail("cannot write");
}

void FileWriter::close()
{
    // Releasing first keeps the deleter from closing again and lets fclose's result be checked.
    if (std::fclose(file_.release()) != 0)
        fail("cannot close");
}

void FileWriter::fail(const char* what) const
{
    throw std::runtime_error(std::string(what) + " " + path_ + ": " + std::strerror(errno));
}

void writeTextFile(const std::string& path, const std::string& text)
{
    FileWriter out(path);
    out.write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    out.close();
}

} // namespace discgen
