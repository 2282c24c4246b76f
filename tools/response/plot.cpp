/*
 * Draws panels of curves by running gnuplot as a child process, with one pipe for its script and
 * one for the finished picture. plotOpen creates the temporary file, starts the child and stores
 * the descriptors and process id in PlotOutput. After it succeeds, the caller ends with either
 * plotResponses or plotAbandon, both of which release what it holds. plotResponses builds the
 * whole script in memory, then feeds it in while copying the picture out, and renames the file
 * only if each step succeeded.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "response/response.h"

extern char** environ;

namespace {

// Reads errno, so it has to be called before anything else can change it.
std::string reason(const std::string& path, const char* what) {
    return path + ": " + what + ": " + std::strerror(errno);
}

void writeScript(FILE* gp, PlotFormat format, double topHertz, const std::string& title,
                 const std::vector<ResponsePanel>& panels) {
    // Blocks are numbered across all panels, and the second pass below counts again in the same
    // order. With three panels of three curves, the second panel plots $curve3 to $curve5.
    int block = 0;
    for (const ResponsePanel& panel : panels)
        for (const ResponseCurve& curve : panel.curves) {
            std::fprintf(gp, "$curve%d << EOD\n", block++);
            for (std::size_t i = 0; i < curve.hertz.size(); ++i)
                std::fprintf(gp, "%.3f %.4f\n", curve.hertz[i], curve.decibels[i]);
            std::fprintf(gp, "EOD\n");
        }
    // No `set output`: the picture goes to gnuplot's standard output.
    std::fprintf(gp, "set terminal %s size %d,560 font 'Sans,10'\n", format == PlotFormat::svg ? "svg" : "pngcairo",
                 520 * static_cast<int>(panels.size()));
    // Titles and labels are put between single quotes as they are, so they must not contain a
    // single quote or a line break.
    std::fprintf(gp, "set multiplot layout 1,%zu title '%s' font 'Sans,13'\n", panels.size(), title.c_str());
    std::fprintf(gp, "set logscale x\nset xrange [20:%.10g]\nset yrange [-40:10]\n", topHertz);
    std::fprintf(gp, "set xtics ('20' 20, '50' 50, '100' 100, '200' 200, '500' 500, '1k' 1000, '2k' 2000, "
                     "'5k' 5000, '10k' 10000, '20k' 20000)\n");
    std::fprintf(gp, "set grid xtics mxtics ytics\nset mxtics 10\n");
    std::fprintf(gp, "set xlabel 'frequency (Hz)'\nset ylabel 'magnitude (dB)'\nset key bottom center\n");
    block = 0;
    for (const ResponsePanel& panel : panels) {
        std::fprintf(gp, "set title '%s'\nplot ", panel.title.c_str());
        for (std::size_t c = 0; c < panel.curves.size(); ++c)
            std::fprintf(gp, "%s$curve%d with lines linewidth 2 title '%s'", c ? ", " : "", block++,
                         panel.curves[c].label.c_str());
        std::fprintf(gp, "\n");
    }
    std::fprintf(gp, "unset multiplot\n");
}

// gnuplot's exit status, or -1 if it could not be waited for.
int waitFor(pid_t pid) {
    int status = 0;
    // A signal can interrupt the wait without the child having ended, so it is taken up again.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    // A gnuplot killed by a signal has no exit status and also gives -1, which callers see as
    // failure like any other nonzero value.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

PlotFormat plotFormatForPath(const std::string& path) {
    auto endsWith = [&](const char* extension) {
        std::string e = extension;
        // A name must stand before the extension: ".png" fails here and "dir/.png" at the slash
        // test below, while "a.PNG" passes.
        if (path.size() <= e.size()) return false;
        for (std::size_t i = 0; i < e.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(path[path.size() - e.size() + i])) != e[i]) return false;
        return path[path.size() - e.size() - 1] != '/';
    };
    if (endsWith(".png")) return PlotFormat::png;
    if (endsWith(".svg")) return PlotFormat::svg;
    return PlotFormat::none;
}

// At 48000 Hz this gives 20000, at 22050 Hz it gives 11025.
double plotTopHertz(double sampleRate) { return sampleRate / 2 < 20000 ? sampleRate / 2 : 20000; }

bool plotOpen(PlotOutput* plot, const std::string& path, std::string* error) {
    plot->path = path;
    plot->format = plotFormatForPath(path);
    if (plot->format == PlotFormat::none) {
        *error = path + ": the picture's name must end in .png or .svg";
        return false;
    }
    int picture = plot->picture.create(path, error);
    if (picture < 0) return false;
    int in[2], out[2];
    // Close-on-exec keeps the tool's own pipe ends out of gnuplot. If gnuplot inherited the
    // writing end of its own input, it would never see that input end. The dup2 actions below make
    // copies without the flag.
    if (pipe2(in, O_CLOEXEC) != 0) {
        *error = reason("gnuplot", "cannot make a pipe");
        close(picture);
        plot->picture.remove();
        return false;
    }
    if (pipe2(out, O_CLOEXEC) != 0) {
        *error = reason("gnuplot", "cannot make a pipe");
        close(in[0]), close(in[1]), close(picture);
        plot->picture.remove();
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    char name[] = "gnuplot";
    char* argv[] = {name, nullptr};
    pid_t pid = -1;
    // posix_spawnp returns the error number instead of setting errno, hence strerror(failed) below
    // rather than reason().
    int failed = posix_spawnp(&pid, name, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // gnuplot has its own copies of these ends. Were the tool to keep out[1] open, reading the
    // picture would never reach its end.
    close(in[0]);
    close(out[1]);
    if (failed) {
        close(in[1]), close(out[0]), close(picture);
        plot->picture.remove();
        *error = failed == ENOENT
                     ? "gnuplot is not installed; it draws the picture (Debian: apt-get install gnuplot-nox)"
                     : "cannot start gnuplot: " + std::string(std::strerror(failed));
        return false;
    }
    // The fields are filled only once everything has worked, so after a failure there is nothing
    // for the caller to abandon.
    plot->gnuplot = pid;
    plot->pictureFd = picture;
    plot->script = in[1];
    plot->drawn = out[0];
    // The script goes in as gnuplot takes it, while the picture comes out.
    fcntl(plot->script, F_SETFL, fcntl(plot->script, F_GETFL) | O_NONBLOCK);
    return true;
}

namespace {

// The script as one text.
std::string scriptText(PlotFormat format, double topHertz, const std::string& title,
                       const std::vector<ResponsePanel>& panels) {
    char* text = nullptr;
    std::size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    if (!out) return "";
    writeScript(out, format, topHertz, title, panels);
    // Closing the stream brings `text` and `size` up to date, so the string is built only
    // afterwards; the buffer is then ours to free.
    std::fclose(out);
    std::string script(text, size);
    std::free(text);
    return script;
}

// Setting -1 makes a second call harmless; plotResponses relies on this when the script was
// already closed inside its loop.
void closeFd(int* fd) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
}

// Whether all of `n` bytes went to `fd`; errno says why not.
bool writeAll(int fd, const char* bytes, std::size_t n) {
    while (n > 0) {
        ssize_t done = write(fd, bytes, n);
        if (done < 0 && errno == EINTR) continue;
        // A write of 0 bytes sets no errno, yet the caller needs a nonzero code to know that
        // writing failed.
        if (done == 0) errno = EIO;
        if (done <= 0) return false;
        bytes += done;
        n -= static_cast<std::size_t>(done);
    }
    return true;
}

} // namespace

bool plotResponses(PlotOutput* plot, const std::string& title, const std::vector<ResponsePanel>& panels,
                   std::string* error) {
    // A gnuplot that stops reading shows as a failed write, and a file that
    // may grow no further (ulimit -f) as EFBIG, not as signals.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    std::string script = scriptText(plot->format, plot->topHertz, title, panels);
    bool refused = script.empty(); // gnuplot stopped reading, or there is nothing to send
    std::size_t at = 0;
    if (refused) closeFd(&plot->script);
    int writeError = 0; // of the picture
    std::int64_t pictureBytes = 0;
    std::vector<char> buffer(1 << 16);
    // Both pipes are served in one loop because each holds only a limited amount. Sending the
    // whole script first could leave gnuplot stuck on a full output pipe and the tool stuck on a
    // full input pipe.
    while (plot->drawn >= 0) {
        pollfd fds[2] = {{plot->drawn, POLLIN, 0}, {plot->script, POLLOUT, 0}};
        // The script stands second in the array, so a count of 1 drops it once it is closed.
        if (poll(fds, plot->script >= 0 ? 2 : 1, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // Any event counts, not just POLLOUT: if gnuplot has closed its input, the write fails and
        // sets `refused`.
        if (plot->script >= 0 && fds[1].revents) {
            ssize_t done = write(plot->script, script.data() + at, script.size() - at);
            if (done > 0) at += static_cast<std::size_t>(done);
            if (done < 0 && errno != EAGAIN && errno != EINTR) refused = true;
            // Closing the pipe is what tells gnuplot that the script is over; without it gnuplot
            // would wait for more and the picture would never end.
            if (refused || at == script.size()) closeFd(&plot->script);
        }
        if (fds[0].revents) {
            ssize_t got = read(plot->drawn, buffer.data(), buffer.size());
            if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            // 0 means that gnuplot has closed its output, the normal way out of the loop.
            if (got <= 0) break;
            // After a failed write the rest is read and let go, so that
            // gnuplot finishes.
            if (!writeError && !writeAll(plot->pictureFd, buffer.data(), static_cast<std::size_t>(got)))
                writeError = errno;
            pictureBytes += got;
        }
    }
    // Closed before the wait, so that a gnuplot still reading or writing after an early exit from
    // the loop cannot block forever, and waitFor with it.
    closeFd(&plot->drawn);
    closeFd(&plot->script);
    bool sent = !refused && at == script.size();
    int status = waitFor(plot->gnuplot);
    plot->gnuplot = -1;
    // Some file systems report a failed write only at close, so this result counts too; an earlier
    // error is kept as the more telling one.
    if (close(plot->pictureFd) != 0 && !writeError) writeError = errno;
    plot->pictureFd = -1;
    bool drawn = false;
    // The write error comes first because gnuplot may have finished well regardless. The rename is
    // tried only when nothing before it failed.
    if (writeError) {
        errno = writeError;
        *error = reason(plot->path, "cannot write the picture");
    } else if (!sent || status != 0 || pictureBytes == 0) {
        *error = "gnuplot failed to draw the picture";
    } else if (!plot->picture.keep()) {
        *error = reason(plot->path, "cannot move the picture into place");
    } else {
        drawn = true;
    }
    if (!drawn) plot->picture.remove();
    return drawn;
}

void plotAbandon(PlotOutput* plot) {
    closeFd(&plot->script);
    closeFd(&plot->drawn);
    closeFd(&plot->pictureFd);
    // The test matters: kill with -1 would signal every process the user may signal.
    if (plot->gnuplot > 0) {
        kill(plot->gnuplot, SIGTERM);
        // Collects the ended child, so that no zombie stays behind while the tool runs on.
        waitFor(plot->gnuplot);
    }
    plot->gnuplot = -1;
    plot->picture.remove();
}
