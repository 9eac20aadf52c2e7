/*
 * Turns a TOML file into option values for a CLI11 command whose command line is already parsed.
 * apply_project_file opens and parses the file, and reader walks its top-level keys: the env and
 * dosbox tables become lists of texts for one repeatable option each, a table named after a
 * command holds that command's options, and other keys are options themselves. Values for the
 * running command end in give, which merges them with the typed ones, so it must run after the
 * command line's parse. Reading stops at the first refusal, and options given before it keep their
 * new values.
 */
#include "tools/qxdtool/run/project_file.h"

#include <toml++/toml.h>
#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace qxdtool {

namespace fs = std::filesystem;

namespace {

const char env_option[] = "--env";
const char dosbox_option[] = "--dosbox-set";

// The state of one reading. `command` is the command being run and the only one that gets values;
// `commands` are those whose options a key may name. The references must stay valid until read
// returns.
struct reader {
    std::string path;
    CLI::App& command;
    const std::vector<const CLI::App*>& commands;
    std::string& error;

    // Returns false so that a caller can report and give up in one statement.
    bool refuse(const std::string& key, const std::string& message) {
        error = path + ": " + key + ": " + message;
        return false;
    }

    // Dates, lists and tables are refused. Booleans become the words "true" and "false", which
    // give expects for a flag.
    bool text_of(const std::string& key, const toml::node& node, std::string& text) {
        if (auto s = node.as_string())
            text = s->get();
        else if (auto i = node.as_integer())
            text = std::to_string(i->get());
        else if (auto f = node.as_floating_point())
            text = CLI::detail::to_string(f->get());
        else if (auto b = node.as_boolean())
            text = b->get() ? "true" : "false";
        else
            return refuse(key, "needs a text, a number or true or false");
        return true;
    }

    // Hands `values` to the option; the command line's own come after a
    // repeatable option's and replace a single one's.
    bool give(const std::string& key, CLI::Option* option, const std::vector<std::string>& values) {
        const bool repeatable = option->get_expected_max() > 1;
        if (!repeatable && values.size() != 1) return refuse(key, "needs one value, not a list");
        // A typed single value wins: the file's 60 leaves a typed 5 in place. The file's value has
        // been turned into text by then, but the option does not check it.
        if (!repeatable && option->count() > 0) return true;
        // An option that expects no value at all is a flag.
        if (option->get_expected_min() == 0 && values[0] != "true" && values[0] != "false")
            return refuse(key, "needs true or false");
        // The typed values are copied before clear drops them, then added again last: the file's a
        // and b with a typed c give a, b, c.
        const std::vector<std::string> typed = option->results();
        option->clear();
        for (const auto& v : values) option->add_result(v);
        for (const auto& v : typed) option->add_result(v);
        try {
            // The parse has already stored the typed values, so the callback must run again to
            // store the merged ones. A value the option refuses throws here, and the message gets
            // the file and key in front.
            option->run_callback();
        } catch (const CLI::Error& e) {
            return refuse(key, e.what());
        }
        return true;
    }

    bool values_of(const std::string& key, const toml::node& node, std::vector<std::string>& values) {
        // A single value counts as a list of one. A list inside a list is refused by text_of.
        if (auto array = node.as_array()) {
            for (const auto& item : *array) {
                std::string text;
                if (!text_of(key, item, text)) return false;
                values.push_back(text);
            }
            return true;
        }
        std::string text;
        if (!text_of(key, node, text)) return false;
        values.push_back(text);
        return true;
    }

    // An option key: given to `app` when it takes it, else checked against `owners`.
    bool option_key(CLI::App* app, const std::vector<const CLI::App*>& owners, const std::string& key,
                    const toml::node& node, const std::string& shown) {
        const std::string name = "--" + key;
        bool known = false;
        // Only long names are looked up, so a key is spelled as on the command line without its
        // dashes.
        for (const CLI::App* owner : owners) known = known || owner->get_option_no_throw(name) != nullptr;
        if (app && app->get_option_no_throw(name)) {
            std::vector<std::string> values;
            return values_of(shown, node, values) && give(shown, app->get_option_no_throw(name), values);
        }
        if (!known) return refuse(shown, "no such option of " + owner_names(owners));
        std::vector<std::string> values;
        // The option belongs to another command: its value must still be one that can be turned
        // into text, but is then dropped. One file can so serve several commands.
        return values_of(shown, node, values);
    }

    std::string owner_names(const std::vector<const CLI::App*>& owners) {
        std::string names;
        // Two names give "run or record", three would give "a, b or c".
        for (size_t i = 0; i < owners.size(); ++i)
            names += (i == 0 ? "" : i + 1 == owners.size() ? " or " : ", ") + owners[i]->get_name();
        return names;
    }

    bool repeated(const std::string& option, const std::string& shown, const std::vector<std::string>& values) {
        CLI::Option* target = command.get_option_no_throw(option);
        // A command that lacks the option passes over the table without an error, though its
        // entries have been checked.
        return !target || give(shown, target, values);
    }

    bool environment(const toml::table& table) {
        std::vector<std::string> values;
        for (const auto& [name, node] : table) {
            std::string value;
            if (!text_of("env." + std::string(name.str()), node, value)) return false;
            values.push_back(std::string(name.str()) + "=" + value);
        }
        return repeated(env_option, "env", values);
    }

    bool dosbox_settings(const toml::table& table) {
        std::vector<std::string> values;
        // In TOML a dotted key is a table in a table, so cpu.cycles = "fixed 30000" arrives here
        // as section cpu with key cycles and leaves as "cpu.cycles=fixed 30000". A key without a
        // section is no table and is refused.
        for (const auto& [section, node] : table) {
            const std::string shown = "dosbox." + std::string(section.str());
            const toml::table* keys = node.as_table();
            if (!keys) return refuse(shown, "needs section.key = value, e.g. cpu.cycles = \"fixed 30000\"");
            for (const auto& [key, value] : *keys) {
                std::string text;
                if (!text_of(shown + "." + std::string(key.str()), value, text)) return false;
                values.push_back(std::string(section.str()) + "." + std::string(key.str()) + "=" + text);
            }
        }
        return repeated(dosbox_option, "dosbox", values);
    }

    bool read(const toml::table& root) {
        for (const auto& [key_name, node] : root) {
            const std::string key(key_name.str());
            // These two names are taken before the commands' names and the options are looked at.
            if (key == "env" || key == "dosbox") {
                const toml::table* table = node.as_table();
                if (!table) return refuse(key, "needs a table ([" + key + "])");
                if (!(key == "env" ? environment(*table) : dosbox_settings(*table))) return false;
                continue;
            }
            const CLI::App* section = nullptr;
            for (const CLI::App* c : commands)
                if (c->get_name() == key) section = c;
            if (section) {
                const toml::table* table = node.as_table();
                if (!table) return refuse(key, "needs a table ([" + key + "]) of its options");
                // For a table of another command `app` is null, so option_key checks its keys
                // against that command and gives nothing.
                CLI::App* app = section == &command ? &command : nullptr;
                for (const auto& [option, value] : *table)
                    if (!option_key(app, {section}, std::string(option.str()), value,
                                    key + "." + std::string(option.str())))
                        return false;
                continue;
            }
            // Outside a table a key may be an option of any of the commands, even one the running
            // command does not take.
            if (!option_key(&command, commands, key, node, key)) return false;
        }
        return true;
    }
};

}  // namespace

bool apply_project_file(const std::string& given, CLI::App& command, const std::vector<const CLI::App*>& commands,
                        std::string& error) {
    std::error_code ec;
    // Only the default file may be absent; a file named by the caller goes on to the open below
    // and fails there.
    if (given.empty() && !fs::exists(project_file_name, ec)) return true;
    const std::string path = given.empty() ? project_file_name : given;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot read: " + std::strerror(errno);
        return false;
    }
    toml::table root;
    try {
        root = toml::parse(in, path);
    } catch (const toml::parse_error& e) {
        // A syntax error is reported by line and column, since no key is known yet.
        error = path + ":" + std::to_string(e.source().begin.line) + ":" + std::to_string(e.source().begin.column) +
                ": " + std::string(e.description());
        return false;
    }
    return reader{path, command, commands, error}.read(root);
}

}  // namespace qxdtool
