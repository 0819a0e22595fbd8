#pragma once
// Headless Chromium driven through its DevTools protocol on a pipe (--remote-debugging-pipe:
// the browser reads commands on descriptor 3 and answers on 4, one JSON message each, ended by
// a NUL byte), and a static web server for a folder (Python's http.server), both on 127.0.0.1.
#include <string>
#include <vector>

#include <sys/types.h>

#include <nlohmann/json.hpp>

using Json = nlohmann::json;

struct Browser {
    pid_t pid = -1;
    int commands = -1;  // our end of the browser's descriptor 3
    int answers = -1;   // our end of the browser's descriptor 4
    std::string pending;  // bytes read past the last whole message
    int next_id = 1;
    std::string session;  // the page's session, once attached
    std::vector<Json> events;  // every event received, in order
    std::string profile_dir;
    std::string log_path;  // the browser's own output
};

// Starts headless Chromium with a fresh profile in `profile_dir`, opens a blank page of
// 1920x1080 CSS pixels at one device pixel each and attaches to it (page and console events on).
// Returns an empty string or what failed.
std::string start_browser(Browser& browser, const std::string& profile_dir,
                          const std::vector<std::string>& extra_flags = {});

// Ends the browser and waits for it.
void stop_browser(Browser& browser);

// Sends a command to the page's session (or to the browser itself when `to_page` is false) and
// waits up to timeout_ms for its answer; events that arrive meanwhile are kept in `events`.
// Returns the answer's "result", or throws std::runtime_error with the error or timeout.
Json send_command(Browser& browser, const std::string& method, const Json& params = Json::object(),
                  int timeout_ms = 60000, bool to_page = true);

// Evaluates a JavaScript expression in the page; returns its value.
Json evaluate(Browser& browser, const std::string& expression);

// Evaluates `expression` until it is true, up to timeout_ms (an expression that throws, as one
// may while the page loads, counts as false). False on timeout.
bool wait_until(Browser& browser, const std::string& expression, int timeout_ms);

// What the page shows and has loaded and its last console lines, for a failure message.
std::string describe_page(Browser& browser);

// The text of every console message the page has written so far (console.log, console.error).
std::vector<std::string> console_lines(Browser& browser);

// The browser's own messages for the page since the case began ("LEVEL SOURCE: TEXT"), WebGL's
// errors and warnings among them.
std::vector<std::string> browser_messages(Browser& browser);

// A key press and release as the keyboard sends it: `key` as in KeyboardEvent.key, `code` as in
// KeyboardEvent.code, `key_code` the Windows virtual-key code, `text` what it types (if anything).
void press_key(Browser& browser, const std::string& key, const std::string& code, int key_code,
               const std::string& text = "");

// A static web server for `folder` on 127.0.0.1 at a free port.
struct WebServer {
    pid_t pid = -1;
    int port = 0;
};

// Starts it; returns an empty string or what failed.
std::string start_web_server(WebServer& server, const std::string& folder);
// The same with a server script of the tests' own (python3 SCRIPT PORT FOLDER), which names its
// port as the plain server does.
std::string start_web_server(WebServer& server, const std::string& folder, const std::string& script);
void stop_web_server(WebServer& server);
