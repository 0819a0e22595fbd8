#pragma once
// What a shader source may ask of the GL's compiler, judged before the source is handed over: a
// few hundred bytes of nested macros can expand to billions of tokens, and deeply nested brackets
// can run the compiler's recursion out of stack. The tape pass's own sources need a small part
// of each bound.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int shader_max_macro_definitions = 256;
inline constexpr int shader_max_macro_depth = 32;                      // macros expanding macros
inline constexpr std::uint64_t shader_max_expanded_tokens = 200000;  // the whole source, macros expanded
inline constexpr int shader_max_bracket_depth = 100;                   // (, [ and { inside each other

// Empty when the source keeps within the bounds above; otherwise the reason. The count of
// expanded tokens is an upper bound of what the preprocessor produces, each expansion counted
// as a token too, so that it is found in time proportional to the bound, whatever the source.
// Token pasting (##) is refused, as is a macro that expands to the name of a function-like
// macro: both could make calls that the count cannot see.
std::string shader_source_problem(const std::vector<unsigned char>& source);
