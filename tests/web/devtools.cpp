/*
 * Runs a headless Chromium over a pair of pipes, and a Python web server beside it, as child
 * processes of the tests. start_browser has to come first: it attaches to a page and stores the
 * session that later page commands carry. send_command numbers each command and reads messages
 * until the same number comes back, putting the events it meets into Browser::events, from which
 * the console and log readers build their lines. A failed command throws, while the two start
 * functions return the failure as text. Both kinds of child are ended and reaped by end_process.
 */
#include "web/devtools.hpp"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <regex>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as "wait for ever". At 0 poll still
// reports bytes that have already arrived, so a passed deadline does not hide them.
int millis_left(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Starts `argv` with descriptors 3 and 4 taken from `fd3` and `fd4` (when not -1), its standard
// output and standard error going to `log_path`. Returns the pid or -1.
pid_t spawn(const std::vector<std::string>& argv, int fd3, int fd4, const std::string& log_path) {
    // The parent leaves here with the child's pid, or -1 if fork failed. The child never returns
    // from this function: it either becomes the new program or exits.
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // In the child: out of the way first, so that moving one onto 3 or 4 cannot clobber the other.
    const int high3 = fd3 >= 0 ? fcntl(fd3, F_DUPFD, 20) : -1;
    const int high4 = fd4 >= 0 ? fcntl(fd4, F_DUPFD, 20) : -1;
    // Copies made by dup2 do not inherit close-on-exec, so 3 and 4 stay open across execvp
    // although the pipes were made with O_CLOEXEC.
    if (high3 >= 0) dup2(high3, 3);
    if (high4 >= 0) dup2(high4, 4);
    const int log = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (log >= 0) {
        dup2(log, 1);
        dup2(log, 2);
    }
    // The first descriptor to close: 5 with both pipes in place, 3 for the web server, which gets
    // none. The loop drops the high copies, the log's first descriptor and whatever else was
    // inherited below 1024.
    const int keep = high4 >= 0 ? 5 : high3 >= 0 ? 4 : 3;
    for (int fd = keep; fd < 1024; ++fd) close(fd);
    const int null = open("/dev/null", O_RDONLY);
    if (null >= 0) dup2(null, 0);
    // If /dev/null landed on 0, 1 or 2 it is itself a standard descriptor and has to stay open.
    if (null > 2 && null >= keep) close(null);
    std::vector<char*> args;
    // execvp wants an array of pointers ended by a null one. The pointers lead into `argv`, which
    // must not change before the call.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // Reached only if execvp failed. _exit skips the exit handlers and stdio buffers copied from
    // the parent, which would otherwise run or be written twice. As fork itself succeeded, the
    // caller learns of a missing program only later.
    _exit(127);
}

// The guard matters: kill with 0 or -1 would signal a whole group of processes or nearly all of
// them. Setting pid to -1 at the end makes a second call do nothing.
void end_process(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    // Waits for it to go; a browser that ignores the request is killed after a while.
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    int status = 0;
    // waitpid gives 0 while the child runs, its pid once it has been reaped and -1 on an error;
    // the last two both end the loop.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            kill(pid, SIGKILL);
            // SIGKILL cannot be ignored, so this wait may block without a deadline.
            waitpid(pid, &status, 0);
            break;
        }
        // With no descriptors to watch, poll is just a sleep of 50 ms between two looks.
        poll(nullptr, 0, 50);
    }
    pid = -1;
}

void write_message(Browser& browser, const Json& message) {
    // dump() writes a control character inside a string as an escape, so the NUL added below is
    // the only one and marks the end without doubt.
    std::string text = message.dump();
    text.push_back('\0');
    std::size_t done = 0;
    while (done < text.size()) {
        // A pipe may take just part of the text: if 4096 of 10000 bytes go, the next round offers
        // the remaining 5904.
        const ssize_t n = write(browser.commands, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("the browser stopped taking commands");
        done += static_cast<std::size_t>(n);
    }
}

// The next whole message, or nothing once the deadline has passed.
std::optional<Json> read_message(Browser& browser, Clock::time_point deadline) {
    for (;;) {
        // The buffer is searched before the pipe is read, since one read can bring several
        // messages. With two whole ones and half a third pending, two calls return without polling
        // and the third waits for the rest.
        const std::size_t end = browser.pending.find('\0');
        if (end != std::string::npos) {
            Json message = Json::parse(browser.pending.substr(0, end));
            browser.pending.erase(0, end + 1);
            return message;
        }
        pollfd p{browser.answers, POLLIN, 0};
        const int ready = poll(&p, 1, millis_left(deadline));
        if (ready < 0 && errno == EINTR) continue;
        // Half a message stays in `pending` on a timeout, and the next call goes on from there.
        if (ready <= 0) return std::nullopt;
        char buf[65536];
        const ssize_t n = read(browser.answers, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("the browser closed its DevTools pipe (see " + browser.log_path + ")");
        browser.pending.append(buf, static_cast<std::size_t>(n));
    }
}

}  // namespace

// After a failed command the process and both descriptors remain in `browser`, so stop_browser is
// still needed to release them.
std::string start_browser(Browser& browser, const std::string& profile_dir, const std::vector<std::string>& extra_flags) {
    int to_browser[2], from_browser[2];
    if (pipe2(to_browser, O_CLOEXEC) != 0 || pipe2(from_browser, O_CLOEXEC) != 0) return std::strerror(errno);
    browser.profile_dir = profile_dir;
    browser.log_path = profile_dir + ".log";
    std::vector<std::string> argv = {"chromium",
                                     "--headless",
                                     "--no-sandbox",
                                     "--use-angle=swiftshader",
                                     "--enable-unsafe-swiftshader",
                                     "--disable-background-networking",
                                     "--disable-component-update",
                                     "--disable-sync",
                                     "--no-first-run",
                                     "--no-default-browser-check",
                                     "--autoplay-policy=no-user-gesture-required",
                                     "--hide-scrollbars",
                                     "--window-size=1920,1080",
                                     "--user-data-dir=" + profile_dir,
                                     "--remote-debugging-pipe"};
    argv.insert(argv.end(), extra_flags.begin(), extra_flags.end());
    argv.push_back("about:blank");
    browser.pid = spawn(argv, to_browser[0], from_browser[1], browser.log_path);
    // These ends now belong to the child. If the parent kept from_browser[1], reading would never
    // meet the end of the pipe when the browser goes, and would run into its deadline instead.
    close(to_browser[0]);
    close(from_browser[1]);
    browser.commands = to_browser[1];
    browser.answers = from_browser[0];
    if (browser.pid < 0) return "cannot start chromium";
    try {
        // Sent to the browser itself, as there is no session yet. The wait for this first answer
        // includes the browser's start-up.
        const Json target = send_command(browser, "Target.createTarget", {{"url", "about:blank"}}, 120000, false);
        // With "flatten" the page's messages travel on the same pipe, told apart by a sessionId
        // beside the id, which is where send_command puts it.
        const Json attached = send_command(browser, "Target.attachToTarget",
                                           {{"targetId", target.at("targetId")}, {"flatten", true}}, 60000, false);
        browser.session = attached.at("sessionId").get<std::string>();
        // From here on commands go to the page, so the session must be set by now. Events of a
        // domain come only after its enable command.
        send_command(browser, "Page.enable");
        send_command(browser, "Runtime.enable");
        send_command(browser, "Log.enable");  // the browser's own messages: WebGL's errors among them
        send_command(browser, "Emulation.setDeviceMetricsOverride",
                     {{"width", 1920}, {"height", 1080}, {"deviceScaleFactor", 1}, {"mobile", false}});
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

void stop_browser(Browser& browser) {
    if (browser.commands >= 0) close(browser.commands);
    if (browser.answers >= 0) close(browser.answers);
    browser.commands = browser.answers = -1;
    end_process(browser.pid);
}

Json send_command(Browser& browser, const std::string& method, const Json& params, int timeout_ms, bool to_page) {
    const int id = browser.next_id++;
    Json message = {{"id", id}, {"method", method}, {"params", params}};
    if (to_page) message["sessionId"] = browser.session;
    write_message(browser, message);
    // One deadline serves the whole wait; an event arriving in between does not restart it.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        std::optional<Json> answer = read_message(browser, deadline);
        if (!answer) throw std::runtime_error(method + ": no answer within " + std::to_string(timeout_ms) + " ms");
        if (!answer->contains("id")) {
            browser.events.push_back(std::move(*answer));
            continue;
        }
        // An answer to an earlier command that had timed out: if 7 was given up, its late answer
        // is dropped while 8 is awaited.
        if (answer->at("id") != id) continue;
        if (answer->contains("error")) throw std::runtime_error(method + ": " + answer->at("error").dump());
        return answer->value("result", Json::object());
    }
}

Json evaluate(Browser& browser, const std::string& expression) {
    const Json result = send_command(browser, "Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}});
    if (result.contains("exceptionDetails")) throw std::runtime_error(expression + ": " + result["exceptionDetails"].dump());
    // An expression that yields undefined has no "value" in its result and comes back as a null
    // Json.
    return result.at("result").value("value", Json());
}

// The deadline is checked after each look, so the expression is tried at least once even with a
// timeout of 0.
bool wait_until(Browser& browser, const std::string& expression, int timeout_ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // While a page loads its document may not be there yet, or be replaced under the
        // question: that is "not yet" too.
        try {
            // The parentheses keep an expression such as a || b whole under the !!, which makes
            // the result a plain boolean to compare with true.
            if (evaluate(browser, "!!(" + expression + ")") == true) return true;
        } catch (const std::runtime_error&) {
        }
        if (Clock::now() > deadline) return false;
        // Between two looks the page gets on with its work; what is awaited is the condition.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

std::string describe_page(Browser& browser) {
    std::string text;
    try {
        // The page packs everything into one JSON string. An element that is absent gives
        // undefined, which JSON.stringify leaves out, so a half-loaded page can be described too.
        const Json seen = evaluate(browser,
                                   "JSON.stringify({address: location.href,"
                                   " state: document.body ? document.body.dataset.state : null,"
                                   " status: (document.getElementById('status') || {}).textContent,"
                                   " message: (document.getElementById('message') || {}).textContent,"
                                   " fullScreen: !!document.fullscreenElement,"
                                   " escape: document.body ? document.body.dataset.escape : null,"
                                   " loaded: performance.getEntriesByType('resource').map((e) => e.name + ' ' + e.transferSize)})");
        text = "the page: " + seen.get<std::string>();
    } catch (const std::exception& e) {
        text = std::string("the page cannot be asked: ") + e.what();
    }
    const std::vector<std::string> lines = console_lines(browser);
    // Of 20 lines this starts at 12 and shows the last 8. With 3 lines the unsigned subtraction
    // would wrap round to a huge number, hence the test.
    const std::size_t from = lines.size() > 8 ? lines.size() - 8 : 0;
    if (from < lines.size()) text += "; its last console lines:";
    for (std::size_t i = from; i < lines.size(); ++i) text += "\n  " + lines[i];
    return text + "\n(the browser's own output: " + browser.log_path + ")";
}

namespace {

// Every event of the case so far, in order, with whatever has arrived since the last command.
const std::vector<Json>& events_so_far(Browser& browser) {
    // A deadline of now makes read_message take what is there without waiting. Late answers are
    // dropped. The returned reference is to the live list, so no command may be sent while looping
    // over it, as a new event could move its elements.
    while (std::optional<Json> more = read_message(browser, Clock::now())) {
        if (!more->contains("id")) browser.events.push_back(std::move(*more));
    }
    return browser.events;
}

}  // namespace

std::vector<std::string> console_lines(Browser& browser) {
    std::vector<std::string> lines;
    for (const Json& event : events_so_far(browser)) {
        if (event.value("method", "") != "Runtime.consoleAPICalled") continue;
        std::string line;
        for (const Json& arg : event["params"]["args"]) {
            if (!line.empty()) line += ' ';
            // A string argument is taken as it is, any other by its description, or as nothing if
            // it has none: console.log("beat", 5) becomes "beat 5".
            line += arg.contains("value") && arg["value"].is_string() ? arg["value"].get<std::string>()
                                                                       : arg.value("description", "");
        }
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> browser_messages(Browser& browser) {
    std::vector<std::string> lines;
    for (const Json& event : events_so_far(browser)) {
        if (event.value("method", "") != "Log.entryAdded") continue;
        const Json& entry = event["params"]["entry"];
        lines.push_back(entry.value("level", "") + " " + entry.value("source", "") + ": " + entry.value("text", ""));
    }
    return lines;
}

// "keyDown" with a text also types it, while "rawKeyDown" only presses the key. Each command waits
// for its answer, so the release is sent after the press has been dealt with.
void press_key(Browser& browser, const std::string& key, const std::string& code, int key_code, const std::string& text) {
    Json down = {{"type", text.empty() ? "rawKeyDown" : "keyDown"},
                 {"key", key},
                 {"code", code},
                 {"windowsVirtualKeyCode", key_code},
                 {"nativeVirtualKeyCode", key_code}};
    if (!text.empty()) down["text"] = text;
    send_command(browser, "Input.dispatchKeyEvent", down);
    send_command(browser, "Input.dispatchKeyEvent",
                 {{"type", "keyUp"}, {"key", key}, {"code", code}, {"windowsVirtualKeyCode", key_code},
                  {"nativeVirtualKeyCode", key_code}});
}

std::string start_web_server(WebServer& server, const std::string& folder) {
    return start_web_server(server, folder, "");
}

std::string start_web_server(WebServer& server, const std::string& folder, const std::string& script) {
    // Port 0: the system picks a free one, which the server names in its first line. The log is
    // emptied here, before the server starts: a log left by an earlier run names an old port, and
    // read before the new server had truncated it, that port sent the page to an error page.
    const std::string log_path = folder + ".server.log";
    if (!std::ofstream(log_path, std::ios::trunc)) return "cannot write " + log_path;
    // -u turns off Python's output buffering. Its output goes to a file here, so the line with the
    // port could otherwise sit in the buffer while the loop below waits for it.
    const std::vector<std::string> command =
        script.empty() ? std::vector<std::string>{"python3", "-u", "-m", "http.server", "0", "--bind", "127.0.0.1",
                                                  "--directory", folder}
                       : std::vector<std::string>{"python3", "-u", script, "0", folder};
    server.pid = spawn(command, -1, -1, log_path);
    if (server.pid < 0) return "cannot start python3";
    const std::regex serving(R"(port (\d+))");
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < deadline) {
        std::ifstream log(log_path);
        std::string line;
        std::smatch m;
        while (std::getline(log, line)) {
            // From a line ending in "port 43567" the group takes 43567.
            if (std::regex_search(line, m, serving)) {
                server.port = std::stoi(m[1]);
                return {};
            }
        }
        int status = 0;
        if (waitpid(server.pid, &status, WNOHANG) == server.pid) {
            // That waitpid has already reaped the child, so its pid may be given to another
            // process; with -1 stop_web_server signals nobody. A missing python3 ends here as
            // well, through the exit code 127 in spawn.
            server.pid = -1;
            return "the web server stopped: see " + log_path;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The server may still be running at this point and its pid is kept, so stop_web_server can
    // end it.
    return "the web server named no port within 60 s: see " + log_path;
}

void stop_web_server(WebServer& server) { end_process(server.pid); }
