/*
 * Turns run results and their summaries into one gnuplot script that draws two pictures, each with
 * a panel per mode. DrawCharts writes the data files while it builds the plot commands that name
 * them, then saves the script, runs gnuplot and turns its exit status into an error text. Skills
 * sorts the distinct skills, and a skill's index in that list picks its colour in both pictures,
 * so the order must be the same throughout. Everything handed to gnuplot stays in the chart-data
 * folder, along with its log.
 */
#include "tools/sim/SimCharts.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program. It passes the parent's environment on to gnuplot.
extern char** environ;

namespace sim {
namespace fs = std::filesystem;

namespace {
// Panels are drawn in this order, left to right; the 1,2 multiplot layouts have room for exactly
// these two.
const Mode kModes[] = {Mode::Normal, Mode::Crazy};

// One colour per skill, the same in both charts.
const char* const kColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e", "#8c564b"};

// Backslashes and double quotes get a backslash in front, so a path or title cannot end the string
// early: a"b becomes "a\"b".
std::string Quoted(const std::string& text) { // a gnuplot string in double quotes
    std::string out = "\"";
    for (char c : text)
        out += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
    return out + "\"";
}

// Empty for a single folder, where a label would only lengthen the legend. With two, a folder
// ending in old adds " (old)".
std::string FolderLabel(const std::vector<SimTables>& tables, std::size_t t) {
    return tables.size() > 1 ? " (" + fs::path(tables[t].folder).filename().string() + ")" : "";
}

// The highest score worth showing: a little past the largest p90.
int ScoreRange(const std::vector<Summary>& summaries, Mode mode) {
    // The floor of 10 keeps the axis usable when scores are tiny or the mode has no summaries: the
    // range is then 13. A largest p90 of 60 gives 60 + 20 = 80.
    int top = 10;
    for (const Summary& s : summaries)
        if (s.mode == mode) top = std::max(top, s.p90);
    return top + top / 3;
}

std::vector<float> Skills(const std::vector<Summary>& summaries) {
    std::vector<float> skills;
    // Exact float comparison works here because runs of one group carry the same skill value;
    // nothing is computed in between.
    for (const Summary& s : summaries)
        if (std::find(skills.begin(), skills.end(), s.skill) == skills.end())
            skills.push_back(s.skill);
    std::sort(skills.begin(), skills.end());
    return skills;
}

int RunGnuplot(const fs::path& script, const fs::path& log) {
    // argv points into these strings, so args must not grow or go away before the spawn.
    std::vector<std::string> args = {"gnuplot", script.string()};
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    // The spawn call finds the end of the argument list by this null pointer.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The order matters: standard output goes to the log first, then standard error is made a copy
    // of it. The other way round, error messages would go to the parent's standard output.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = -1;
    // Looks gnuplot up in PATH. It returns an error number directly instead of setting errno, so
    // any value but 0 means no child to wait for.
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    // A signal can interrupt the wait while the child still runs, so it is repeated on EINTR.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal has no exit status and also yields -1, which no real status (0 to
    // 255) can equal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// scores-T-MODE-SKILL.dat: score, share of the runs reaching it (percent).
std::string WriteScores(const std::vector<RunResult>& results, const SimTables& folder,
                        std::size_t t, Mode mode, float skill, const fs::path& dir) {
    std::vector<int> scores;
    for (const RunResult& r : results)
        if (r.tables == folder.folder.string() && r.mode == mode && r.skill == skill)
            scores.push_back(r.score);
    // No runs for this folder, mode and skill: no file is written, and the empty name tells the
    // caller to leave out the line.
    if (scores.empty()) return {};
    std::sort(scores.begin(), scores.end());
    std::ostringstream name;
    name << "scores-" << t << "-" << NameOf(mode) << "-" << skill << ".dat";
    std::ofstream out(dir / name.str());
    for (int score = 0; score <= scores.back(); ++score) {
        // lower_bound counts the runs that scored less. With scores 3, 5, 5, 9, one lies below 5,
        // so the row for 5 says 75 percent.
        const auto below = std::lower_bound(scores.begin(), scores.end(), score) - scores.begin();
        out << score << ' '
            << 100.0 * static_cast<double>(scores.size() - static_cast<std::size_t>(below)) /
                   static_cast<double>(scores.size())
            << '\n';
    }
    return name.str();
}

// difficulty-T-MODE.dat: score, top speed, second arc, outer ring, thorn.
std::string WriteDifficulty(const SimTables& folder, std::size_t t, Mode mode, int top,
                            const fs::path& dir) {
    const std::string name =
        "difficulty-" + std::to_string(t) + "-" + std::string(NameOf(mode)) + ".dat";
    std::ofstream out(dir / name);
    // One row per score up to the right edge of the chart, so every change of the balance rows
    // falls on a plotted point.
    for (int score = 0; score <= top; ++score) {
        const Difficulty d = folder.At(mode, score);
        out << score << ' ' << d.topSpeed << ' ' << d.secondArc << ' ' << d.outerRing << ' '
            << d.thorn << '\n';
    }
    return name;
}
} // namespace

std::string DrawCharts(const std::vector<RunResult>& results, const std::vector<Summary>& summaries,
                       const std::vector<SimTables>& tables, const fs::path& out) {
    const fs::path dir = out / "chart-data";
    fs::create_directories(dir);
    const std::vector<float> skills = Skills(summaries);
    std::ostringstream gp;
    // noenhanced makes gnuplot print names with underscores as they are. The cd lets the plot
    // commands use bare data file names.
    gp << "set terminal pngcairo size 1500,620 font 'DejaVu Sans,11' noenhanced\n"
       << "set datafile separator ' '\nset grid lc rgb '#dddddd'\nset key top right box opaque\n"
       << "cd " << Quoted(dir.string()) << "\n";

    // Scores.
    gp << "set output " << Quoted((out / "scores.png").string()) << "\n"
       << "set multiplot layout 1,2 title 'Scores of the bot"
       << (tables.size() > 1 ? ": first folder dashed, second solid" : "") << "'\n";
    for (Mode mode : kModes) {
        gp << "set title "
           << Quoted(std::string(NameOf(mode)) + " mode: share of runs reaching a score") << "\n"
           << "set xlabel 'score'\nset ylabel 'runs reaching it (%)'\nset yrange [0:100]\n"
           << "set xrange [0:" << ScoreRange(summaries, mode) << "]\nplot ";
        // Stays true until a line has been added, so it decides both the commas and whether the
        // panel is empty.
        bool first = true;
        for (std::size_t t = 0; t < tables.size(); ++t)
            for (std::size_t k = 0; k < skills.size(); ++k) {
                const std::string file = WriteScores(results, tables[t], t, mode, skills[k], dir);
                if (file.empty()) continue;
                std::ostringstream title;
                title << "skill " << skills[k] << FolderLabel(tables, t);
                // Dash type 2 marks the first of two folders; the colour depends on the skill
                // alone, so old and new lines of one skill pair up.
                gp << (first ? "" : ", ") << Quoted(file) << " using 1:2 with lines lw 2 lc rgb '"
                   << kColours[k % std::size(kColours)] << "' dt "
                   << (tables.size() > 1 && t == 0 ? 2 : 1) << " title " << Quoted(title.str());
                first = false;
            }
        // A plot command needs at least one item. Plotting NaN draws the empty axes and keeps the
        // next panel in its place.
        if (first) gp << "NaN notitle";
        gp << "\n";
    }
    // Ends the first page before the terminal and output change for the second picture.
    gp << "unset multiplot\n";

    // Difficulty.
    // Two folders double the legend below each panel: a taller picture keeps the panels.
    gp << "set terminal pngcairo size 1500," << (tables.size() > 1 ? 860 : 700)
       << " font 'DejaVu Sans,11' noenhanced\n"
       << "set output " << Quoted((out / "difficulty.png").string()) << "\n"
       << "set multiplot layout 1,2 title 'What the balance rows set by score"
       << (tables.size() > 1 ? ": first folder dashed, second solid" : "")
       << "; vertical lines: median score per skill'\n";
    for (Mode mode : kModes) {
        const int top = ScoreRange(summaries, mode);
        // unset arrow removes the median lines of the previous panel, which gnuplot would
        // otherwise draw again here.
        gp << "set title " << Quoted(std::string(NameOf(mode)) + " mode") << "\n"
           << "set xlabel 'score'\nset ylabel 'fastest ring turn (degrees per second)'\n"
           << "set y2label 'chance per obstacle (%)'\nset yrange [0:*]\nset y2range [0:100]\n"
           << "set ytics nomirror\nset y2tics\nset xrange [0:" << top << "]\nunset arrow\n"
           << "set key outside below horizontal maxcols 2 height 1\n";
        for (const Summary& s : summaries) {
            if (s.mode != mode) continue;
            const auto k = std::find(skills.begin(), skills.end(), s.skill) - skills.begin();
            // The x position is a score, while graph 0 and graph 1 are the bottom and top of the
            // panel, so the line spans the full height whatever the y range.
            gp << "set arrow from " << s.median << ", graph 0 to " << s.median
               << ", graph 1 nohead lw 1.5 lc rgb '"
               << kColours[static_cast<std::size_t>(k) % std::size(kColours)] << "' dt "
               << (tables.size() > 1 && s.tables == tables[0].folder.string() ? 2 : 1) << "\n";
        }
        gp << "plot ";
        for (std::size_t t = 0; t < tables.size(); ++t) {
            const std::string file = Quoted(WriteDifficulty(tables[t], t, mode, top, dir));
            const int dash = tables.size() > 1 && t == 0 ? 2 : 1;
            const std::string label = FolderLabel(tables, t);
            // Column 2, the speed, uses the left axis; columns 3 to 5 are percentages on the right
            // one. Steps are drawn because a value holds until the score where the next one
            // starts.
            gp << (t ? ", " : "") << file << " using 1:2 with steps lw 2 lc rgb 'black' dt " << dash
               << " title " << Quoted("ring speed, top level" + label) << ", " << file
               << " using 1:3 axes x1y2 with steps lw 2 lc rgb '#17becf' dt " << dash << " title "
               << Quoted("second arc %" + label) << ", " << file
               << " using 1:4 axes x1y2 with steps lw 2 lc rgb '#bcbd22' dt " << dash << " title "
               << Quoted("outer ring %" + label) << ", " << file
               << " using 1:5 axes x1y2 with steps lw 2 lc rgb '#e377c2' dt " << dash << " title "
               << Quoted("thorn %" + label);
        }
        // The median lines are arrows, which have no legend entry of their own.
        for (std::size_t k = 0; k < skills.size(); ++k) {
            std::ostringstream title;
            title << "median score, skill " << skills[k];
            // A NaN plot draws nothing but still gets a legend entry, in the colour of that
            // skill's arrow.
            gp << ", NaN with lines lw 1.5 lc rgb '" << kColours[k % std::size(kColours)]
               << "' title " << Quoted(title.str());
        }
        // gnuplot settings carry over, so the right axis is taken down before the next panel sets
        // itself up.
        gp << "\nunset y2tics\nunset y2label\nset ytics mirror\n";
    }
    gp << "unset multiplot\n";

    const fs::path script = dir / "charts.gp";
    // The temporary stream is flushed and closed at the end of this statement, so the script is
    // complete before gnuplot starts.
    std::ofstream(script) << gp.str();
    const fs::path log = dir / "gnuplot.log";
    const int status = RunGnuplot(script, log);
    if (status == -1) return "gnuplot cannot be run: install gnuplot-nox (tools/setup.sh does)";
    // gnuplot ran but rejected something; its messages were sent to the log, which is passed on
    // whole.
    if (status != 0) {
        std::ifstream in(log);
        std::ostringstream text;
        text << in.rdbuf();
        return "gnuplot failed on " + script.string() + ":\n" + text.str();
    }
    return {};
}

} // namespace sim
