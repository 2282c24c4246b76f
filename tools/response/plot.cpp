/*
 * Draws the curves by running gnuplot as a child process, with its script coming through a pipe
 * and its picture going to a temporary file. plotOpen sets up the file, the pipe and the process;
 * after it succeeds, either plotResponses or plotAbandon must follow to close the pipe, reap the
 * child and settle what becomes of the file. PlotOutput carries that state, and its fields return
 * to null or -1 once released.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "response/response.h"

extern char** environ;

namespace {

// Reads errno, so it must be called before anything else that could change it, such as a close().
std::string reason(const std::string& path, const char* what) {
    return path + ": " + what + ": " + std::strerror(errno);
}

void writeScript(FILE* gp, PlotFormat format, double topHertz, const std::string& title,
                 const std::vector<ResponsePanel>& panels) {
    // The data blocks are numbered across all panels. The plot commands below restart the count at
    // 0 and walk the panels in the same order, so the two numberings have to stay in step.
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
    // Titles and labels go inside single quotes in the script, so they must not contain one
    // themselves.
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
    // A signal can interrupt the wait, which is then repeated. A gnuplot ended by a signal also
    // counts as -1.
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

PlotFormat plotFormatForPath(const std::string& path) {
    auto endsWith = [&](const char* extension) {
        std::string e = extension;
        // A name must stand before the extension: ".png" is refused here and "dir/.png" by the
        // last check. Only the path is lowercased, so the extensions passed in must be lowercase.
        if (path.size() <= e.size()) return false;
        for (std::size_t i = 0; i < e.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(path[path.size() - e.size() + i])) != e[i]) return false;
        return path[path.size() - e.size() - 1] != '/';
    };
    if (endsWith(".png")) return PlotFormat::png;
    if (endsWith(".svg")) return PlotFormat::svg;
    return PlotFormat::none;
}

double plotTopHertz(double sampleRate) { return sampleRate / 2 < 20000 ? sampleRate / 2 : 20000; }

bool plotOpen(PlotOutput* plot, const std::string& path, std::string* error) {
    plot->path = path;
    plot->format = plotFormatForPath(path);
    if (plot->format == PlotFormat::none) {
        *error = path + ": the picture's name must end in .png or .svg";
        return false;
    }
    struct stat st {};
    // Finds a folder now rather than at the final rename. A failing stat is no error, since the
    // picture usually does not exist yet.
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        *error = path + ": is a folder, not a file name";
        return false;
    }
    int picture = plot->picture.create(path);
    if (picture < 0) {
        *error = reason(path, "cannot create a file beside it");
        return false;
    }
    int pipeEnds[2];
    // Close-on-exec keeps the pipe's write end out of gnuplot, which would otherwise hold its own
    // input open and never see its end. The copies made by adddup2 stay open in the child.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        *error = reason("gnuplot", "cannot make a pipe");
        close(picture);
        plot->picture.remove();
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, picture, STDOUT_FILENO);
    char name[] = "gnuplot";
    char* argv[] = {name, nullptr};
    pid_t pid = -1;
    // Returns the error number instead of setting errno, hence strerror(failed) below.
    int failed = posix_spawnp(&pid, name, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the read end still open here, writing to a gnuplot that has exited would not fail.
    close(pipeEnds[0]);
    close(picture);
    if (failed) {
        close(pipeEnds[1]);
        plot->picture.remove();
        *error = failed == ENOENT
                     ? "gnuplot is not installed; it draws the picture (Debian: apt-get install gnuplot-nox)"
                     : "cannot start gnuplot: " + std::string(std::strerror(failed));
        return false;
    }
    // Stored before fdopen so that plotAbandon can stop the child if that fails.
    plot->gnuplot = pid;
    plot->script = fdopen(pipeEnds[1], "w");
    if (!plot->script) {
        *error = reason("gnuplot", "cannot write to it");
        // A failed fdopen has not taken over the descriptor, so it is closed by hand; the message
        // comes first, while errno is intact.
        close(pipeEnds[1]);
        plotAbandon(plot);
        return false;
    }
    return true;
}

bool plotResponses(PlotOutput* plot, const std::string& title, const std::vector<ResponsePanel>& panels,
                   std::string* error) {
    // A gnuplot that stops reading shows as a failed write, not as SIGPIPE.
    signal(SIGPIPE, SIG_IGN);
    writeScript(plot->script, plot->format, plot->topHertz, title, panels);
    bool written = std::fflush(plot->script) == 0;
    // Closing the pipe is what tells gnuplot that the script has ended; waiting before this could
    // block forever.
    std::fclose(plot->script);
    plot->script = nullptr;
    int status = waitFor(plot->gnuplot);
    // Cleared because the reaped process id may be reused, and plotAbandon must not signal it.
    plot->gnuplot = -1;
    struct stat st {};
    // Exit status 0 alone is not enough: the script must have been flushed completely and the file
    // must contain something.
    bool drawn = written && status == 0 && stat(plot->picture.path().c_str(), &st) == 0 && st.st_size > 0;
    if (!drawn) {
        *error = "gnuplot failed to draw the picture";
    } else if (!plot->picture.keep()) {
        *error = reason(plot->path, "cannot move the picture into place");
        drawn = false;
    }
    if (!drawn) plot->picture.remove();
    return drawn;
}

void plotAbandon(PlotOutput* plot) {
    if (plot->script) std::fclose(plot->script);
    plot->script = nullptr;
    // The checks on script and process let this run on a half-opened plot. The child is waited for
    // after the signal, so that no zombie remains and it has stopped writing before the file is
    // removed.
    if (plot->gnuplot > 0) {
        kill(plot->gnuplot, SIGTERM);
        waitFor(plot->gnuplot);
    }
    plot->gnuplot = -1;
    plot->picture.remove();
}
