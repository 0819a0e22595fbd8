#include "mp4_output.hpp"

#include <algorithm>
#include <cstdlib>

#include "core/beat_clock.hpp"
#include "core/report.hpp"

std::vector<std::string> encoder_args(const CaptureOptions& options, const std::string& temp, int width, int height,
                                      const EncoderThreads& threads, double audio_start_s, double duration_s) {
    // Two frames queued at its input, as the capture queues them on its side, rather than eight.
    std::vector<std::string> args = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostats", "-nostdin", "-y",
                                     "-thread_queue_size", "2", "-f", "rawvideo", "-pixel_format", "rgba",
                                     "-video_size", std::to_string(width) + "x" + std::to_string(height),
                                     "-framerate", std::to_string(options.fps), "-i", "pipe:0",
                                     "-progress", "pipe:3"};
    const bool with_audio = !options.audio.empty();
    // Live, start-up's lead cancels the clock's sync offset, so raw beat b is heard with music time
    // b x 600 ms: the music runs bpm_sync beats behind the picture clock. The first frame shows
    // clock audio_start_s; before music time 0 there is silence.
    const double music_start_s = audio_start_s - bpm_sync * 60.0 / bpm;
    if (with_audio) {
        args.insert(args.end(), {"-ss", fixed_decimals(std::max(0.0, music_start_s), 6), "-t",
                                 fixed_decimals(std::max(0.001, duration_s + std::min(0.0, music_start_s)), 6), "-i",
                                 "file:" + options.audio, "-map", "0:v", "-map", "1:a"});
        // Silence pads the sound to the video's length: before music time 0, and past the
        // track's end (a range beyond a short --audio file has sound, silent, all the same).
        std::string filter = "apad=whole_dur=" + fixed_decimals(duration_s, 6);
        if (music_start_s < 0.0) filter = "adelay=delays=" + fixed_decimals(-music_start_s * 1000.0, 3) + ":all=1," + filter;
        args.insert(args.end(), {"-af", filter});
    }
    const VideoSettings video = video_settings(options);
    // GL rows come bottom-up; H.264 in 4:2:0 wants even sizes.
    args.insert(args.end(), {"-vf", "vflip,crop=trunc(iw/2)*2:trunc(ih/2)*2", "-c:v", "libx264", "-preset",
                             video.preset, "-pix_fmt", "yuv420p"});
    args.insert(args.end(), {"-rc-lookahead", std::to_string(encoder_lookahead(video, width, height)), "-threads",
                             std::to_string(threads.frame), "-x264-params",
                             "lookahead-threads=" + std::to_string(threads.lookahead)});
    if (video.crf > 0) args.insert(args.end(), {"-crf", std::to_string(video.crf)});
    if (video.bit_rate != nullptr) args.insert(args.end(), {"-b:v", video.bit_rate});
    if (video.max_rate != nullptr) args.insert(args.end(), {"-maxrate", video.max_rate, "-bufsize", video.buffer});
    if (video.profile != nullptr) args.insert(args.end(), {"-profile:v", video.profile});
    if (video.level != nullptr) args.insert(args.end(), {"-level:v", video.level});
    if (with_audio) args.insert(args.end(), {"-c:a", "aac", "-b:a", video.audio_rate});
    // Written under a temporary name that says nothing of the format, so the format is named.
    // "file:" keeps a name that starts with "-" or looks like a URL a plain file.
    args.insert(args.end(), {"-movflags", "+faststart", "-f", "mp4", "file:" + temp});
    return args;
}

std::vector<std::string> encoder_environment(const EncoderThreads& threads) {
    // glibc's malloc raises its threshold for mapping a block on its own to the largest block
    // freed, so ffmpeg's 8 MB input frames come to be kept in its heaps once freed: 60-80 MB more
    // at 1080p. A fixed threshold (mallopt(3)) has each one mapped and handed back, at the cost of
    // faulting its pages in each time: a few per cent of the run where the cores are all busy, as
    // on 2, where x264's 3 threads leave room enough without it.
    if (threads.frame <= 3) return {};
    return {"MALLOC_MMAP_THRESHOLD_=131072"};
}

std::string encoder_failure(Encoder& encoder, EncoderWait wait, int timeout_s) {
    if (wait == EncoderWait::stalled)
        return "ffmpeg took no frame for " + std::to_string(timeout_s) + " s (see --encoder-timeout); stopped it";
    const EncoderExit exit = stop_encoder(encoder);
    const std::string said = last_encoder_line(encoder);
    std::string how = exit.exited ? "exit status " + std::to_string(exit.status) : "signal " + std::to_string(exit.signal);
    return "ffmpeg stopped reading frames (" + how + ")" + (said.empty() ? std::string() : ": " + said);
}

std::string check_video(const std::string& path, int width, int height, long frames, int fps, bool with_audio,
                        int timeout_ms, bool& interrupted) {
    std::string out, errors;
    int status = -1;
    const EncoderWait wait = run_tool({"ffprobe", "-v", "error", "-show_entries",
                                       "stream=codec_type,codec_name,width,height,nb_frames:format=duration", "-of",
                                       "compact=p=0", "file:" + path},
                                      64 * 1024, timeout_ms, out, errors, status);
    interrupted = wait == EncoderWait::interrupted;
    if (wait == EncoderWait::stalled) return "ffprobe did not finish reading it";
    if (wait != EncoderWait::done || status != 0) {
        std::string line = errors.substr(0, errors.find('\n'));
        return "ffprobe cannot read it" + (line.empty() ? std::string() : ": " + line);
    }
    bool video = false, audio = false;
    double duration = 0.0;
    std::string found;
    std::size_t at = 0;
    while (at < out.size()) {
        const std::size_t end = std::min(out.find('\n', at), out.size());
        const std::string line = out.substr(at, end - at);
        at = end + 1;
        auto field = [&](const std::string& key) {
            const std::size_t k = ("|" + line).find("|" + key + "=");
            if (k == std::string::npos) return std::string();
            const std::size_t from = k + key.size() + 1;
            return line.substr(from, line.find('|', from) - from);
        };
        if (field("codec_type") == "video") {
            const std::string size = field("width") + "x" + field("height");
            const std::string codec = field("codec_name");
            if (codec != "h264") return "its video is " + codec + ", not H.264";
            if (size != std::to_string(width) + "x" + std::to_string(height))
                return "its picture is " + size + ", not " + std::to_string(width) + "x" + std::to_string(height);
            const std::string count = field("nb_frames");
            if (count != std::to_string(frames)) return "it holds " + count + " of the " + std::to_string(frames) + " frames";
            video = true;
        } else if (field("codec_type") == "audio") {
            if (field("codec_name") != "aac") return "its sound is " + field("codec_name") + ", not AAC";
            audio = true;
        } else if (!field("duration").empty()) {
            duration = std::atof(field("duration").c_str());
        }
    }
    if (!video) return "it holds no video";
    if (with_audio && !audio) return "it holds no sound";
    const double expected = static_cast<double>(frames) / fps;
    if (duration < expected - 1.5 / fps) return "it lasts " + fixed_decimals(duration, 3) + " s, not " + fixed_decimals(expected, 3) + " s";
    return {};
}
