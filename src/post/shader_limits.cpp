/*
 * Judges a shader source by counting tokens, without ever building the expanded text.
 * shader_source_problem has the source cut into lines of tokens, files each #define in an
 * Expansion and gathers the code lines and the #if and #elif conditions into one list; other
 * directives are dropped. Refusals that need no expansion come first: pasted tokens, unbalanced or
 * deep brackets, bodies ending in a function-like macro's name. The walk by expanded comes last,
 * because its count relies on those cases being gone. Conditionals are not evaluated, so a name
 * keeps all its definitions and is charged for the largest.
 */
#include "post/shader_limits.hpp"

#include <algorithm>
#include <cctype>
#include <map>

namespace {

struct Token {
    std::string text;
    bool after_space = false;  // whitespace (or the line's start) right before it
};

using Line = std::vector<Token>;

// The source without comments and line continuations, as lines of tokens: names, numbers, "##"
// and single other characters. A comment counts as whitespace; newlines inside one are kept.
std::vector<Line> token_lines(const std::vector<unsigned char>& source) {
    std::string text;
    text.reserve(source.size());
    for (std::size_t i = 0; i < source.size(); ++i) {
        const char c = static_cast<char>(source[i]);
        const char next = i + 1 < source.size() ? static_cast<char>(source[i + 1]) : '\0';
        // Joined before anything is split into lines, so a #define continued over several lines
        // reaches the parser as one.
        if (c == '\\' && next == '\n') {
            ++i;
        } else if (c == '/' && next == '/') {
            while (i < source.size() && source[i] != '\n') ++i;
            text += '\n';
        } else if (c == '/' && next == '*') {
            text += ' ';
            for (i += 2; i < source.size() && !(source[i] == '*' && i + 1 < source.size() && source[i + 1] == '/'); ++i) {
                if (source[i] == '\n') text += '\n';
            }
            ++i;
        } else {
            text += c;
        }
    }
    std::vector<Line> lines(1);
    bool space = true;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            lines.emplace_back();
            space = true;
            ++i;
        } else if (std::isspace(c) != 0) {
            space = true;
            ++i;
        } else {
            std::size_t end = i + 1;
            if (std::isalnum(c) != 0 || c == '_' || c == '.') {
                while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) != 0 ||
                                             text[end] == '_' || text[end] == '.'))
                    ++end;
            } else if (c == '#' && end < text.size() && text[end] == '#') {
                ++end;
            }
            // The space flag is what later tells "#define F(x)" (a parameter list) from "#define F
            // (x)" (a body that starts with a bracket).
            lines.back().push_back({text.substr(i, end - i), space});
            space = false;
            i = end;
        }
    }
    return lines;
}

bool is_name(const std::string& token) {
    return !token.empty() && (std::isalpha(static_cast<unsigned char>(token[0])) != 0 || token[0] == '_');
}

struct Macro {
    bool function_like = false;
    std::vector<std::string> parameters;
    Line body;
};

// Deepest nesting of brackets in tokens; -1 when they do not balance.
int bracket_depth(const Line& tokens, std::size_t begin, std::size_t end) {
    // One counter serves all three kinds of bracket: "(a[i])" gives 2. A closing bracket that
    // comes too early, as in ")(", fails at once although the sum would end at 0.
    int depth = 0, deepest = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const std::string& t = tokens[i].text;
        if (t == "(" || t == "[" || t == "{") deepest = std::max(deepest, ++depth);
        if ((t == ")" || t == "]" || t == "}") && --depth < 0) return -1;
    }
    return depth == 0 ? deepest : -1;
}

struct Expansion {
    std::map<std::string, std::vector<Macro>> macros;  // every definition a name ever had
    std::uint64_t work = 0;
    std::string problem;
};

// Stands for "too many". Sizes are clamped to it, so sums of them stay far below the range of 64
// bits.
constexpr std::uint64_t over = shader_max_expanded_tokens + 1;

// The tokens that [begin, end) expands to, as an upper bound, and at most `over`. Parameters in
// `arguments` stand for that many tokens; names being expanded are not expanded again, as the
// preprocessor does.
std::uint64_t expanded(Expansion& x, const Line& tokens, std::size_t begin, std::size_t end,
                       const std::map<std::string, std::uint64_t>& arguments, std::vector<std::string>& open,
                       int depth) {
    // Both a macro's body and a call's arguments go one level down, so F(F(F(1))) uses up depth as
    // well. The first problem recorded ends the loops of all callers.
    if (depth > shader_max_macro_depth) {
        if (x.problem.empty())
            x.problem = "macros nested more than " + std::to_string(shader_max_macro_depth) + " deep";
        return over;
    }
    std::uint64_t total = 0;
    for (std::size_t i = begin; i < end && total < over && x.problem.empty();) {
        // Every token looked at counts, so that empty macros expanded a billion times count too.
        if (++x.work > 4 * shader_max_expanded_tokens) return over;
        const std::string& name = tokens[i].text;
        // Looked up before the macros, so a parameter hides a macro of the same name. Its size was
        // computed once at the call and is added at each use, without walking the argument again.
        if (const auto argument = arguments.find(name); argument != arguments.end()) {
            total += argument->second;
            ++i;
            continue;
        }
        const auto found = x.macros.find(name);
        // With "#define A A + 1", the inner A is open and counts as a plain token: 3 for the body,
        // 1 for the expansion, 4 in all.
        if (found == x.macros.end() || std::find(open.begin(), open.end(), name) != open.end()) {
            ++total;
            ++i;
            continue;
        }
        // Arguments, when the name is followed by a bracketed list; each is expanded once.
        std::vector<std::pair<std::size_t, std::size_t>> ranges;
        std::size_t after = i + 1;
        if (after < end && tokens[after].text == "(") {
            int level = 0;
            std::size_t start = after + 1;
            for (std::size_t k = after; k < end; ++k) {
                const std::string& t = tokens[k].text;
                if (t == "(") ++level;
                if (t == ")" && --level == 0) {
                    ranges.emplace_back(start, k);
                    after = k + 1;
                    break;
                }
                // Only commas directly inside the call's own brackets separate arguments: F(a,
                // G(b, c)) has two. F() gives one empty range, which still makes it a call.
                if (t == "," && level == 1) {
                    ranges.emplace_back(start, k);
                    start = k + 1;
                }
            }
            // The list does not close within this range, so the name is not treated as a call and
            // the bracket is counted as ordinary text.
            if (level != 0) ranges.clear();
        }
        std::vector<std::uint64_t> sizes;
        // Done before the name is opened, so a macro may appear in its own arguments. With
        // "#define F(x) x x", F(F(1)) counts 2 + 1 = 3 inside and 3 + 3 + 1 = 7 outside.
        for (const auto& [from, to] : ranges) sizes.push_back(expanded(x, tokens, from, to, arguments, open, depth + 1));
        const bool has_function = std::any_of(found->second.begin(), found->second.end(),
                                               [](const Macro& m) { return m.function_like; });
        const bool has_object = std::any_of(found->second.begin(), found->second.end(),
                                             [](const Macro& m) { return !m.function_like; });
        const bool call = has_function && !ranges.empty();
        std::uint64_t largest = 0;
        open.push_back(name);
        // Which definition is in force here is not known, so the longest one counts: X as 1 in one
        // branch and as (a + b) in another costs 5 + 1 tokens.
        for (const Macro& macro : found->second) {
            if (macro.function_like && !call) continue;  // the name alone, not a call
            std::map<std::string, std::uint64_t> inner;
            for (std::size_t p = 0; p < macro.parameters.size(); ++p) inner[macro.parameters[p]] = p < sizes.size() ? sizes[p] : 0;
            largest = std::max(largest, expanded(x, macro.body, 0, macro.body.size(), inner, open, depth + 1));
        }
        open.pop_back();
        total += 1 + largest;
        if (call) {
            // An object-like definition of the same name would leave the bracketed list as text.
            if (has_object) {
                // Each argument brings one comma or the closing bracket, and the line below adds
                // the opening one: sizes 3 and 1 give 4 + 2 + 1 = 7.
                for (std::uint64_t size : sizes) total += size + 1;
                ++total;
            }
            i = after;
        } else {
            ++i;
        }
    }
    return std::min(total, over);
}

// True when the macro's expansion ends in the name of a function-like macro, which would then take
// its arguments from the text after the expansion.
bool ends_in_call(const Expansion& x, const Macro& macro, int depth) {
    // The depth limit also ends the walk when last names form a circle, such as A ending in B and
    // B ending in A.
    if (macro.body.empty() || depth > shader_max_macro_depth) return false;
    const auto found = x.macros.find(macro.body.back().text);
    if (found == x.macros.end()) return false;
    for (const Macro& m : found->second) {
        if (m.function_like || ends_in_call(x, m, depth + 1)) return true;
    }
    return false;
}

}  // namespace

std::string shader_source_problem(const std::vector<unsigned char>& source) {
    const std::vector<Line> lines = token_lines(source);
    Expansion x;
    Line text;  // everything the preprocessor expands: code lines and the conditions of #if and #elif
    int definitions = 0;
    for (const Line& line : lines) {
        if (line.empty()) continue;
        if (line[0].text != "#") {
            text.insert(text.end(), line.begin(), line.end());
            continue;
        }
        const std::string directive = line.size() > 1 ? line[1].text : "";
        if (directive == "if" || directive == "elif") {
            // A non-empty directive means at least two tokens, so skipping "#" and the directive's
            // name stays within the line.
            text.insert(text.end(), line.begin() + 2, line.end());
            continue;
        }
        if (directive != "define") continue;
        if (line.size() < 3 || !is_name(line[2].text)) return "a #define without a name";
        if (++definitions > shader_max_macro_definitions)
            return "more than " + std::to_string(shader_max_macro_definitions) + " macro definitions";
        Macro macro;
        std::size_t body = 3;
        if (line.size() > 3 && line[3].text == "(" && !line[3].after_space) {
            macro.function_like = true;
            for (body = 4; body < line.size() && line[body].text != ")"; ++body) {
                if (is_name(line[body].text)) macro.parameters.push_back(line[body].text);
            }
            // Steps over the closing bracket. Without one, body ends up past the line's end and
            // the test below leaves the macro's body empty.
            ++body;
        }
        if (body < line.size()) macro.body.assign(line.begin() + static_cast<std::ptrdiff_t>(body), line.end());
        const std::string& name = line[2].text;
        for (const Token& t : macro.body) {
            if (t.text == "##") return "macro " + name + " pastes tokens (##)";
        }
        const int depth = bracket_depth(macro.body, 0, macro.body.size());
        if (depth < 0) return "macro " + name + " has unbalanced brackets";
        if (depth > shader_max_bracket_depth)
            return "brackets nested more than " + std::to_string(shader_max_bracket_depth) + " deep in macro " + name;
        x.macros[name].push_back(std::move(macro));
    }
    // Has to wait until all lines are read, since a body may name a macro that is defined further
    // down.
    for (const auto& [name, definitions_of_name] : x.macros) {
        for (const Macro& macro : definitions_of_name) {
            if (ends_in_call(x, macro, 0)) return "macro " + name + " expands to the name of a function-like macro";
        }
    }
    int deepest = 0, level = 0;
    for (const Token& t : text) {
        if (t.text == "(" || t.text == "[" || t.text == "{") deepest = std::max(deepest, ++level);
        if (t.text == ")" || t.text == "]" || t.text == "}") --level;
    }
    if (deepest > shader_max_bracket_depth)
        return "brackets nested more than " + std::to_string(shader_max_bracket_depth) + " deep";
    std::vector<std::string> open;
    const std::uint64_t size = expanded(x, text, 0, text.size(), {}, open, 0);
    // Asked before the size: nesting too deep also returns `over`, and would otherwise be reported
    // as too many tokens.
    if (!x.problem.empty()) return x.problem;
    if (size > shader_max_expanded_tokens)
        return "more than " + std::to_string(shader_max_expanded_tokens) + " tokens with its macros expanded";
    return {};
}
