// Batch list lines becoming script names, and the editor's way of writing them.
#include "script/batch_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace script {
namespace {

// Collects names until the reader returns something else. At that point the buffer must hold an
// empty string, and a further call must report the end again.
std::vector<std::string> read_names(const std::string& file) {
    // The length is passed along with the data, so zero bytes inside the file reach the reader.
    memory_source memory{reinterpret_cast<const uint8_t*>(file.data()), file.size(), 0};
    batch_reader reader;
    start_batch_list(reader, make_byte_source(memory));
    std::vector<std::string> names;
    // One byte more than the longest name, for the terminating zero.
    char name[batch_name_max + 1];
    while (read_batch_name(reader, name) == batch_read::name) names.push_back(name);
    EXPECT_STREQ("", name);
    EXPECT_EQ(batch_read::exhausted, read_batch_name(reader, name)) << "stays exhausted";
    return names;
}

TEST(BatchList, LinesBecomeNames) {
    // Longer than one name can be: the reader cuts after 79 characters and returns the remaining 6
    // as a name of their own.
    const std::string eighty_five(85, 'N');
    // An empty line gives no name, while a line of blanks gives an empty one. The literals are
    // split after \x1A because a following A or C would be read as another hex digit, and the
    // zero-byte case states its length of 9 because a plain literal would end at the first zero.
    const struct {
        const char* name;
        std::string file;
        std::vector<std::string> names;
    } cases[] = {
        {"empty line between two names", "A.QXD\r\n\r\nB.QXD\r\n", {"A.QXD", "B.QXD"}},
        {"line feed alone ends a line", "A.QXD\nB.QXD\n", {"A.QXD", "B.QXD"}},
        {"last line without a line feed is a name", "A.QXD\r\nB.QXD", {"A.QXD", "B.QXD"}},
        {"unended last line of blanks names nothing", "A.QXD\r\n  ", {"A.QXD", ""}},
        {"Ctrl-Z ends the list after its own line",
         "A.QXD\r\nB.QXD\r\n\x1A"
         "C.QXD\r\n",
         {"A.QXD", "B.QXD"}},
        {"Ctrl-Z ends an unended name", "A.QXD\r\nB.QXD\x1A\r\nC.QXD", {"A.QXD", "B.QXD"}},
        {"Ctrl-Z first: nothing",
         "\x1A"
         "A.QXD\r\n",
         {}},
        {"Ctrl-Z in the middle of a long line", std::string(80, 'N') + "\x1A", {std::string(79, 'N'), "N"}},
        {"85 characters are a name of 79 and one of 6",
         eighty_five + "\r\n",
         {std::string(79, 'N'), std::string(6, 'N')}},
        {"79 characters then the line end", std::string(79, 'M') + "\r\nX\n", {std::string(79, 'M'), "X"}},
        {"carriage returns are ignored anywhere", "A.\rQXD\r\r\n", {"A.QXD"}},
        {"zero byte ends a name, even an empty one", std::string("A.QXD\0\0B\n", 9), {"A.QXD", "", "B"}},
        {"blanks pass into the name", "C:\\MY TESTS\\A.QXD\n", {"C:\\MY TESTS\\A.QXD"}},
        {"blanks after a name are dropped, as DOS drops them", "A.QXD  \r\n   \r\nB.QXD \n", {"A.QXD", "", "B.QXD"}},
        {"empty file", "", {}},
        {"only line ends", "\r\n\n\r\n", {}},
    };
    for (const auto& c : cases) {
        // Also labels failures of the checks inside read_names.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.names, read_names(c.file));
    }
}

}  // namespace
}  // namespace script
