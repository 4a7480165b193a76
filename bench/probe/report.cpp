// The one table of ./bench.sh: every figure for keytoy and for the floor, with the
// median over the runs and their spread, the ratio, the target and whether it is met.
#include <dirent.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "probe/probe.h"

namespace keytoy::bench {

namespace {

// What one run file said: each figure with its values in the order written (a run
// writes one latency a press).
using RunFigures = std::map<std::string, std::vector<double>>;

struct Results {
  // program ("keytoy", "floor") -> condition ("sound", "nosound", "large") -> runs
  std::map<std::string, std::map<std::string, std::vector<RunFigures>>> sessions;
  std::map<std::string, std::vector<double>> headlessCpuSeconds;  // "out_1600" -> runs
  std::map<std::string, double> sound;  // "BM_SpeakerQuality/alias_2162Hz_dB" -> value
};

RunFigures readFigures(const std::string& path) {
  RunFigures figures;
  std::ifstream in(path);
  std::string name;
  double value = 0;
  while (in >> name >> value) figures[name].push_back(value);
  return figures;
}

// Google Benchmark's JSON, read just far enough: each counter line under the name of
// the benchmark it belongs to. -Infinity, which it writes for silence in dB, reads as
// such.
std::map<std::string, double> readBenchmarkJson(const std::string& path) {
  std::map<std::string, double> counters;
  std::ifstream in(path);
  std::string line, benchmark;
  while (std::getline(in, line)) {
    size_t open = line.find('"');
    size_t close = open == std::string::npos ? open : line.find('"', open + 1);
    size_t colon = close == std::string::npos ? close : line.find(':', close);
    if (colon == std::string::npos) continue;
    std::string key = line.substr(open + 1, close - open - 1);
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(' '));
    if (!value.empty() && value.back() == ',') value.pop_back();
    if (key == "name" && value.size() >= 2) {
      benchmark = value.substr(1, value.size() - 2);
    } else if (!benchmark.empty() && !value.empty() && value[0] != '"') {
      char* end = nullptr;
      double number = std::strtod(value.c_str(), &end);
      if (end != value.c_str()) counters[benchmark + "/" + key] = number;
    }
  }
  return counters;
}

Results readResults(const std::string& dir) {
  Results results;
  DIR* folder = opendir(dir.c_str());
  if (!folder) return results;
  while (dirent* entry = readdir(folder)) {
    std::string name = entry->d_name;
    std::string path = dir + "/" + name;
    if (name == "headless.txt") {
      for (auto& [key, values] : readFigures(path)) results.headlessCpuSeconds[key] = values;
    } else if (name == "sound.json") {
      results.sound = readBenchmarkJson(path);
    } else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0) {
      // PROGRAM-CONDITION-RUN.txt
      size_t first = name.find('-');
      size_t second = first == std::string::npos ? first : name.find('-', first + 1);
      if (second == std::string::npos) continue;
      results.sessions[name.substr(0, first)][name.substr(first + 1, second - first - 1)].push_back(
          readFigures(path));
    }
  }
  closedir(folder);
  return results;
}

double quantile(std::vector<double> values, double q) {
  std::sort(values.begin(), values.end());
  // The nearest rank: the smallest value with at least the share q at or below it.
  auto rank = static_cast<size_t>(std::ceil(q * static_cast<double>(values.size())));
  return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A figure over the runs: the figure itself (the median of the runs, or a statistic of
// every sample pooled) and the spread of the runs' own values.
struct Figure {
  std::optional<double> value;
  double low = 0, high = 0;
  size_t runs = 0;
};

using Statistic = std::function<double(const std::vector<double>&)>;

Figure figureOf(const std::vector<RunFigures>& runs, const std::string& name,
                const Statistic& statistic, bool pooled) {
  Figure figure;
  std::vector<double> perRun, all;
  for (const RunFigures& run : runs) {
    auto found = run.find(name);
    if (found == run.end() || found->second.empty()) continue;
    perRun.push_back(statistic(found->second));
    all.insert(all.end(), found->second.begin(), found->second.end());
  }
  if (perRun.empty()) return figure;
  figure.value = pooled ? statistic(all) : median(perRun);
  figure.low = *std::min_element(perRun.begin(), perRun.end());
  figure.high = *std::max_element(perRun.begin(), perRun.end());
  figure.runs = perRun.size();
  return figure;
}

Figure single(double value) {
  Figure figure;
  figure.value = value;
  figure.low = figure.high = value;
  figure.runs = 1;
  return figure;
}

std::string number(double value) {
  char text[32];
  double size = std::fabs(value);
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  if (size >= 100 || (size >= 1 && value == std::round(value))) {
    std::snprintf(text, sizeof text, "%.0f", value);
  } else if (size >= 10) {
    std::snprintf(text, sizeof text, "%.1f", value);
  } else if (size >= 0.01 || value == 0) {
    std::snprintf(text, sizeof text, "%.2f", value);
  } else {
    std::snprintf(text, sizeof text, "%.2g", value);
  }
  return text;
}

std::string shown(const Figure& figure) {
  if (!figure.value) return "n/a";
  std::string text = number(*figure.value);
  if (figure.runs > 1) text += " (" + number(figure.low) + "-" + number(figure.high) + ")";
  return text;
}

struct Row {
  std::string name;
  Figure keytoy;
  Figure floor;
  std::string target;
  // Whether the keytoy figure meets the target; empty for a figure that only informs.
  std::function<std::optional<bool>(double keytoy, std::optional<double> floor)> met;
};

std::optional<bool> noTarget(double, std::optional<double>) {
  return std::nullopt;
}

std::function<std::optional<bool>(double, std::optional<double>)> atMostTimesFloor(double times) {
  return [times](double keytoy, std::optional<double> floor) -> std::optional<bool> {
    if (!floor) return std::nullopt;
    return keytoy <= times * *floor;
  };
}

std::function<std::optional<bool>(double, std::optional<double>)> atMost(double limit) {
  return [limit](double keytoy, std::optional<double>) -> std::optional<bool> {
    return keytoy <= limit;
  };
}

std::function<std::optional<bool>(double, std::optional<double>)> atLeast(double limit) {
  return [limit](double keytoy, std::optional<double>) -> std::optional<bool> {
    return keytoy >= limit;
  };
}

void printTable(const std::vector<Row>& rows) {
  std::vector<std::vector<std::string>> cells = {
      {"figure", "keytoy", "floor", "ratio", "target", "met"}};
  for (const Row& row : rows) {
    std::string ratio = "-";
    if (row.keytoy.value && row.floor.value && *row.floor.value != 0)
      ratio = number(*row.keytoy.value / *row.floor.value);
    std::string met = "-";
    if (row.keytoy.value) {
      std::optional<bool> verdict = row.met(*row.keytoy.value, row.floor.value);
      if (verdict) met = *verdict ? "yes" : "NO";
    } else if (row.target != "-") {
      met = "n/a";
    }
    cells.push_back({row.name, shown(row.keytoy), row.floor.runs ? shown(row.floor) : "-", ratio,
                     row.target, met});
  }
  std::vector<size_t> widths(cells.front().size(), 0);
  for (const auto& line : cells)
    for (size_t i = 0; i < line.size(); ++i) widths[i] = std::max(widths[i], line[i].size());
  for (size_t l = 0; l < cells.size(); ++l) {
    std::string text;
    for (size_t i = 0; i < cells[l].size(); ++i) {
      std::string cell = cells[l][i];
      if (i + 1 < cells[l].size()) cell.resize(widths[i], ' ');
      text += (i ? "  " : "") + cell;
    }
    std::printf("%s\n", text.c_str());
    if (l == 0) std::printf("%s\n", std::string(text.size(), '-').c_str());
  }
}

}  // namespace

int printReport(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::fputs("usage: keytoy_bench_probe report RESULTS_DIR\n", stderr);
    return 2;
  }
  Results results = readResults(args[0]);
  auto runsOf = [&results](const std::string& program, const std::string& condition) {
    return results.sessions[program][condition];
  };
  auto medianOf = [](const std::vector<double>& values) { return median(values); };
  auto p90Of = [](const std::vector<double>& values) { return quantile(values, 0.9); };
  auto session = [&](const std::string& condition, const std::string& figure,
                     const Statistic& statistic = nullptr, bool pooled = false) {
    Statistic use = statistic ? statistic : Statistic(medianOf);
    return std::make_pair(figureOf(runsOf("keytoy", condition), figure, use, pooled),
                          figureOf(runsOf("floor", condition), figure, use, pooled));
  };

  std::vector<Row> rows;
  auto add = [&rows](const std::string& name, std::pair<Figure, Figure> figures,
                     const std::string& target, auto met) {
    rows.push_back({name, figures.first, figures.second, target, met});
  };
  add("exec -> settled first picture, ms", session("sound", "startup_ms"), "<= 1.1x floor",
      atMostTimesFloor(1.1));
  add("  the same with no sound device, ms", session("nosound", "startup_ms"), "<= 1.1x floor",
      atMostTimesFloor(1.1));
  add("peak resident memory, MiB", session("sound", "peak_rss_mib"), "<= 1.2x floor",
      atMostTimesFloor(1.2));
  add("  the same on a large screen, MiB", session("large", "peak_rss_mib"), "<= 1.2x floor",
      atMostTimesFloor(1.2));
  add("threads, most seen", session("sound", "threads"), "-", noTarget);
  add("idle wake-ups/s, silent key wait", session("sound", "idle_wakeups_per_s"), "<= 5",
      atMost(5));
  add("CPU while a tune plays, %", session("sound", "tune_cpu_percent"), "<= floor",
      atMostTimesFloor(1.0));

  auto latencyMedian = session("sound", "latency_ms", medianOf, true);
  auto latencyP90 = session("sound", "latency_ms", p90Of, true);
  auto firstPress = session("sound", "first_latency_ms");
  auto withinFloorP90 = [floorP90 = latencyP90.second.value](
                            double keytoy, std::optional<double>) -> std::optional<bool> {
    if (!floorP90) return std::nullopt;
    return keytoy <= *floorP90 + 2.0;
  };
  add("key -> changed pixel, median, ms", latencyMedian, "-", noTarget);
  add("key -> changed pixel, p90, ms", latencyP90, "<= floor p90 + 2", withinFloorP90);
  add("  the first press, ms", firstPress, "<= floor p90 + 2", withinFloorP90);
  add("CPU mashing 20 keys/s from the start, %", session("mash", "mash_cpu_percent"), "<= floor",
      atMostTimesFloor(1.0));
  add("  the X server's CPU meanwhile, %", session("mash", "mash_server_cpu_percent"), "<= floor",
      atMostTimesFloor(1.0));
  add("  wake-ups/s meanwhile", session("mash", "mash_wakeups_per_s"), "-", noTarget);

  for (const char* kind : {"out", "noout"}) {
    bool out = std::string(kind) == "out";
    for (int seconds : {100, 400, 1600}) {
      auto found =
          results.headlessCpuSeconds.find(std::string(kind) + "_" + std::to_string(seconds));
      Figure figure;
      if (found != results.headlessCpuSeconds.end() && !found->second.empty()) {
        std::vector<double> speeds;
        for (double cpu : found->second) speeds.push_back(seconds / std::max(cpu, 1e-6));
        figure.value = median(speeds);
        figure.low = *std::min_element(speeds.begin(), speeds.end());
        figure.high = *std::max_element(speeds.begin(), speeds.end());
        figure.runs = speeds.size();
      }
      std::string name = std::string("headless virtual s/CPU s, ") + std::to_string(seconds) +
                         " s" + (out ? " --out" : "");
      // The targets are for the long run, where start-up no longer counts.
      double limit = out ? 3000 : 100000;
      bool judged = seconds == 1600;
      rows.push_back({name, figure, Figure{}, judged ? ">= " + number(limit) : std::string("-"),
                      judged ? atLeast(limit) : noTarget});
    }
  }

  auto sound = [&results](const std::string& key) {
    auto found = results.sound.find(key);
    return found == results.sound.end() ? Figure{} : single(found->second);
  };
  const std::string quality = "BM_SpeakerQuality/iterations:1/";
  for (const char* tone :
       {"alias_2162Hz_dB", "alias_2162Hz_int16_dB", "alias_19886Hz_dB", "alias_5966Hz_dB"}) {
    rows.push_back(
        {std::string("sound: ") + tone, sound(quality + tone), Figure{}, "<= -80", atMost(-80)});
  }
  rows.push_back({"sound: record boundary error, samples",
                  sound(quality + "edge_error_max_samples"), Figure{}, "<= 0.25", atMost(0.25)});
  rows.push_back({"sound: ultrasonic record peak", sound(quality + "ultrasonic_32kHz_peak"),
                  Figure{}, "0 (silence)", atMost(0)});
  Figure worstShare;
  for (const auto& [key, value] : results.sound) {
    if (key.find("core_percent") == std::string::npos) continue;
    if (!worstShare.value || value > *worstShare.value) worstShare = single(value);
  }
  rows.push_back(
      {"sound: CPU share, worst stream, %", worstShare, Figure{}, "<= 0.5", atMost(0.5)});
  printTable(rows);

  // What the runs themselves said, for reading the rows above: failed runs leave a
  // figure out, and presses that changed nothing or met a restless screen would mean
  // that the presses did not all come in key waits.
  for (const char* program : {"keytoy", "floor"}) {
    std::string counts;
    double failed = 0;
    std::map<std::string, double> presses;
    for (const auto& [condition, list] : results.sessions[program]) {
      counts += (counts.empty() ? "" : ", ") + std::to_string(list.size()) + " " + condition;
      for (const RunFigures& run : list) {
        for (const char* name :
             {"failed", "presses", "presses_unchanged", "presses_restless", "presses_empty_pass"}) {
          auto found = run.find(name);
          if (found != run.end() && !found->second.empty()) presses[name] += found->second.front();
        }
      }
    }
    failed = presses["failed"];
    std::printf(
        "%s: runs %s (%g failed); %g presses in key waits: %g changed nothing, %g met a screen "
        "that was not still, %g started the pass that plays nothing (not timed)\n",
        program, counts.c_str(), failed, presses["presses"], presses["presses_unchanged"],
        presses["presses_restless"], presses["presses_empty_pass"]);
  }
  return 0;
}

}  // namespace keytoy::bench
