#include "Batch.h"

#include "CompanionFile.h"
#include "DepFile.h"
#include "Errors.h"
#include "FileConversion.h"
#include "FileSystem.h"
#include "OutputNames.h"
#include "Plan.h"
#include "Utf8.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace pelmaro::cli {

namespace {

// Whether this build starts threads of its own. WebAssembly built without
// them (the `web` preset) converts one file after another in the calling
// thread, whatever --jobs asks for.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool threadsAvailable = false;
#else
constexpr bool threadsAvailable = true;
#endif

struct Outcome {
    std::vector<PlannedOutput> written;
    std::optional<FlashCost> cost;
    std::string error; // empty: converted
};

Outcome convertOne(const InputPlan& plan, const ConvertOptions& options) {
    if (!plan.refusal.empty())
        return {{}, {}, plan.refusal};
    try {
        const std::optional<FlashCost> cost = convertFile(plan, options);
        return {plan.outputs, cost, {}};
    } catch (...) {
        return {{}, {}, errorMessageOf(std::current_exception())};
    }
}

// The outcomes of the plans, converted by `jobs` threads that each take the
// next plan not yet taken; take() waits for the outcome of one plan, so that
// reports leave in the order of the files, whichever job ends first. The
// threads keep their buffers from one file to the next.
class Conversions {
public:
    Conversions(const std::vector<InputPlan>& plans, const ConvertOptions& options, int jobs)
        : plans_(plans), options_(options), outcomes_(plans.size()) {
        const std::size_t count =
            threadsAvailable ? std::min<std::size_t>(std::max(jobs, 1), plans.size()) : 0;
        try {
            for (std::size_t i = 0; i < count; ++i)
                workers_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            // Fewer threads than asked for: those started do the work, or,
            // without any, take() converts each plan itself.
        }
    }

    ~Conversions() {
        next_ = plans_.size(); // nothing more is taken
        for (std::thread& worker : workers_)
            worker.join();
    }

    Conversions(const Conversions&) = delete;
    Conversions& operator=(const Conversions&) = delete;

    Outcome take(std::size_t i) {
        if (workers_.empty())
            return convertOne(plans_[i], options_);
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return outcomes_[i].has_value(); });
        return std::move(*outcomes_[i]);
    }

private:
    void work() {
        for (std::size_t i = next_++; i < plans_.size(); i = next_++) {
            Outcome outcome = convertOne(plans_[i], options_);
            {
                const std::lock_guard lock(mutex_);
                outcomes_[i] = std::move(outcome);
            }
            done_.notify_all();
        }
    }

    const std::vector<InputPlan>& plans_;
    const ConvertOptions& options_;
    std::vector<std::optional<Outcome>> outcomes_;
    std::atomic<std::size_t> next_{0};
    std::mutex mutex_;
    std::condition_variable done_;
    std::vector<std::thread> workers_;
};

void put(std::FILE* stream, const std::string& bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
}

// The progress line, redrawn in place; long names are shortened from the left
// so that the line never wraps, which "\r" could not undo.
class ProgressLine {
public:
    ProgressLine(std::FILE* stream, bool shown, std::size_t total)
        : stream_(stream), shown_(shown), total_(total) {}

    void show(std::size_t done, const std::string& file) {
        if (!shown_)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (drawn_ && done < total_ && now - lastDrawn_ < std::chrono::milliseconds(50))
            return;
        lastDrawn_ = now;
        const std::string counter = '[' + std::to_string(done) + '/' + std::to_string(total_) + "] ";
        std::string name = file;
        const std::ptrdiff_t room = std::ptrdiff_t(terminalWidth()) - 1 - std::ptrdiff_t(counter.size());
        if (room > 3 && std::ptrdiff_t(characterCount(name)) > room)
            name = "..." + lastCharacters(name, std::size_t(room - 3));
        put(stream_, "\r" + counter + name + "\033[K");
        std::fflush(stream_);
        drawn_ = true;
    }

    void clear() {
        if (!drawn_)
            return;
        put(stream_, "\r\033[K");
        std::fflush(stream_);
        drawn_ = false;
    }

private:
    int terminalWidth() const {
        const int columns = fs::terminalColumns(stream_);
        return columns > 0 ? columns : 80;
    }

    std::FILE* stream_;
    bool shown_;
    std::size_t total_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point lastDrawn_{};
};

// The bytes each RAW file or C output puts into flash, then their sum.
std::string flashCostLines(const std::vector<FlashCost>& costs) {
    std::string lines;
    std::size_t total = 0;
    for (const FlashCost& cost : costs) {
        std::string parts =
            std::to_string(cost.pixels) + " pixels + " + std::to_string(cost.mask) + " mask";
        if (cost.cOutput)
            parts += " + " + std::to_string(cost.descriptor) + " descriptor + " +
                     std::to_string(cost.padding) + " padding";
        lines += cost.output + ": " + std::to_string(cost.total()) + " bytes of flash (" + parts +
                 ")\n";
        total += cost.total();
    }
    return lines + "total: " + std::to_string(total) + " bytes of flash\n";
}

// "pelmaro-convert: <file>: <message>"
std::string errorLine(const std::string& file, const std::string& message) {
    return "pelmaro-convert: " + file + ": " + message + "\n";
}

} // namespace

int runBatch(const std::vector<std::string>& files, const ConvertOptions& options,
             const BatchStreams& streams) {
    if (!options.outputFolder.empty())
        fs::makeFolders(options.outputFolder); // a failure shows as each file's write error
    const std::vector<InputPlan> plans = planCall(files, options);
    if (!options.depFile.empty()) {
        // The dependency file never replaces a file that the call reads or writes.
        const std::string met = fileOfPlans(plans, options.depFile);
        if (!met.empty()) {
            put(streams.err, "pelmaro-convert: --depfile " + options.depFile +
                                 ": would replace \"" + met + "\", a file of this run\n");
            return 2;
        }
        // A dependency file is there only after a successful run.
        fs::remove(options.depFile);
    }

    Conversions conversions(plans, options, options.jobs);

    // Reports leave in the order of the files, whichever job ends first.
    ProgressLine progress(streams.err, streams.progress, files.size());
    bool anyFailed = false;
    std::vector<FlashCost> costs;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const Outcome outcome = conversions.take(i);
        if (options.verbose) {
            for (const PlannedOutput& output : outcome.written)
                put(streams.out, output.path + '\n');
            std::fflush(streams.out);
            if (outcome.cost)
                costs.push_back(*outcome.cost);
        }
        if (!outcome.error.empty()) {
            anyFailed = true;
            progress.clear();
            put(streams.err, errorLine(files[i], outcome.error));
            std::fflush(streams.err);
        }
        progress.show(i + 1, files[i]);
    }
    progress.clear();
    if (!anyFailed && !options.depFile.empty()) {
        try {
            writeDependencyFile(plans, options.depFile);
        } catch (...) {
            anyFailed = true;
            put(streams.err, errorLine(options.depFile, errorMessageOf(std::current_exception())));
        }
    }
    if (!costs.empty())
        put(streams.out, flashCostLines(costs));
    std::fflush(streams.out);
    return anyFailed ? 1 : 0;
}

int printPlannedNames(const std::vector<std::string>& files, const ConvertOptions& options,
                      const BatchStreams& streams) {
    const std::vector<InputPlan> plans = planCall(files, options);
    bool anyRefused = false;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const InputPlan& plan = plans[i];
        if (!plan.refusal.empty()) {
            anyRefused = true;
            put(streams.err, errorLine(files[i], plan.refusal));
            continue;
        }
        std::string line = files[i] + '\t' + plan.cNames.identifier + '\t' + plan.maskFile;
        for (const PlannedOutput& output : plan.outputs)
            line += '\t' + output.path;
        put(streams.out, line + '\n');
    }
    std::fflush(streams.out);
    std::fflush(streams.err);
    return anyRefused ? 1 : 0;
}

int printMaskNames(const std::vector<std::string>& files, const ConvertOptions& options,
                   const BatchStreams& streams) {
    for (const std::string& file : files) {
        std::string line = file + '\t';
        if (!isRawInput(file) && !options.noMask) {
            const std::string exactPath = maskInputNameOf(file);
            line += companionGlob(exactPath);
            for (const std::string& candidate : companionCandidates(exactPath))
                line += '\t' + candidate;
        }
        put(streams.out, line + '\n');
    }
    std::fflush(streams.out);
    return 0;
}

} // namespace pelmaro::cli
