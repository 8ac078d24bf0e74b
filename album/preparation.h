#pragma once

#include "images.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Making a photo's two images ahead of the step that writes them: while the
// run writes photo i, worker threads decode, resample and encode photos
// i + 1, i + 2, ... in memory. Workers only make bytes; the step that asks
// the questions and writes the files stays on the caller's thread.

namespace zendrik {

// Everything a photo's two images are made from; equal jobs give equal bytes.
struct ImageJob {
    std::string source;
    int photoSize = 1;
    bool keepPhotoRatio = true;
    ImageSize thumbBox;
    bool keepThumbRatio = true;
    bool fastResize = false;
    bool operator==(const ImageJob&) const = default;
};

// A photo's two files as made, or the error that making each one raised.
class MadeImages {
public:
    // The bytes, or the error rethrown.
    const std::string& Photo() const { return Get(FPhoto, FPhotoError); }
    const std::string& Thumb() const { return Get(FThumb, FThumbError); }
    // Memory the bytes take while they wait.
    uint64_t Bytes() const { return FPhoto.size() + FThumb.size(); }

    void SetPhoto(std::string bytes) { FPhoto = std::move(bytes); }
    void SetThumb(std::string bytes) { FThumb = std::move(bytes); }
    void SetPhotoError(std::exception_ptr error) { FPhotoError = std::move(error); }
    void SetThumbError(std::exception_ptr error) { FThumbError = std::move(error); }

private:
    static const std::string& Get(const std::string& bytes, const std::exception_ptr& error)
    {
        if (error)
            std::rethrow_exception(error);
        return bytes;
    }

    std::string FPhoto, FThumb;
    std::exception_ptr FPhotoError, FThumbError;
};

// Lets the making of a photo's images go on, or stops it by throwing.
class PreparationGuard {
public:
    virtual ~PreparationGuard() = default;
    // Once, before anything large is held: the memory the making will hold
    // (PreparationBytes), from the source's header, or for a source that
    // cannot be read, from its images alone.
    virtual void Admit(uint64_t bytes) = 0;
    // At every row.
    virtual void Check() = 0;
};

// Decodes the job's source once and makes the wanted images from it. The
// decoding scale is chosen from both images of the job, wanted or not, so
// that an image's bytes never depend on which others were wanted. `guard`,
// when given, admits the memory the wanted images will hold and is asked at
// every row whether to go on.
MadeImages MakeImages(const ImageJob& job, bool wantPhoto, bool wantThumb, PreparationGuard* guard = nullptr);

// Memory for making photos' images, as PreparationBytes counts it, and for
// the bytes made and not yet written. A request is granted when it fits
// beside what is taken, or when no making holds any: so a photo larger than
// the whole budget is made alone, and no one waits for ever. Waiting
// requests are granted in the order of their photos, so that the photo the
// run writes next is not passed over by later ones while it waits.
class MemoryBudget {
public:
    explicit MemoryBudget(uint64_t limit) : FLimit(limit) {}

    // Takes memory for making the photo at this index, waiting until it is
    // granted and no earlier photo's request waits; false, taking nothing,
    // when Cancel came first or `withdrawn` was set (and Wake called): a
    // request nobody wants any more must not hold later photos up.
    bool Acquire(uint64_t bytes, int photo = 0, const std::atomic<bool>* withdrawn = nullptr);
    // Lets waiting requests see a `withdrawn` flag that was just set.
    void Wake();
    // Takes it only if granted now, with no request waiting.
    bool TryAcquire(uint64_t bytes);
    // Gives back what one making took.
    void Release(uint64_t bytes);
    // Memory held without waiting, for bytes already made.
    void Hold(uint64_t bytes);
    void Unhold(uint64_t bytes);

    // Ends every wait, and every later one, with false; Reset allows them again.
    void Cancel();
    void Reset();
    void SetLimit(uint64_t limit);

    // The most makings that held memory at once, since the budget was made.
    int MostAtOnce() const;
    // How many requests wait now.
    int Waiting() const;

private:
    bool Granted(uint64_t bytes) const { return FMakings == 0 || FUsed + bytes <= FLimit; }
    void Take(uint64_t bytes);

    mutable std::mutex FMutex;
    std::condition_variable FChanged;
    std::multiset<int> FWaiting; // the photos whose requests wait
    uint64_t FLimit;
    uint64_t FUsed = 0;
    int FMakings = 0;
    int FMost = 0;
    bool FCancelled = false;
};

// Room for four 50-megapixel progressive photos at once at the photo sizes
// up to 1024 x 768 (150 MiB each, nearly all of it their coefficients; two at
// the original size, whose large file is counted too): with three, such
// photos were made only about twice as fast as by one worker.
inline constexpr uint64_t kDefaultPreparationBudget = uint64_t{640} << 20;

// Prepares photos ahead on worker threads, each result tied to the index and
// the job it was made for. With one worker nothing is made ahead: every
// photo is made on the caller's thread when it is taken.
class PhotoPreparer {
public:
    PhotoPreparer();
    ~PhotoPreparer();
    PhotoPreparer(const PhotoPreparer&) = delete;
    PhotoPreparer& operator=(const PhotoPreparer&) = delete;

    // How many worker threads make images ahead; with 1, none: the caller's
    // thread makes each photo when it is taken. The default is the number
    // of cores. Stops what is prepared.
    void SetWorkers(int workers);
    int GetWorkers() const { return FWorkers; }
    // Stops what is prepared.
    void SetBudget(uint64_t bytes);
    // How many photos beyond the current one are prepared: enough that the
    // other workers still have photos to make while the step waits for a
    // slow one (with twice the workers they ran dry behind a large
    // progressive photo). What they make waits within the budget.
    int Lookahead() const { return FWorkers > 1 ? 3 * FWorkers : 0; }

    // The photos to prepare next, by index and job, once the photo at
    // `current` is being generated. The current photo's own preparation is
    // kept if there is one, but never started here; every other prepared
    // result that is not for one of these indexes and jobs is dropped.
    void Plan(int current, const std::vector<std::pair<int, ImageJob>>& upcoming);

    // The images of the photo at `index`: its prepared images when they were
    // made for this very job (waiting for them if they are being made), else
    // made now on the caller's thread. Either way the result leaves the
    // preparer.
    MadeImages Take(int index, const ImageJob& job, bool wantPhoto, bool wantThumb);

    // Starts nothing more, stops what is being made at its next row, waits
    // for the workers to finish, and drops every prepared result. Preparing
    // starts again with the next Plan.
    void Stop();

    // Waits until nothing is waiting to be made or being made.
    void WaitUntilIdle();
    // The most photos that were being decoded at once.
    int MostAtOnce() const { return FBudget.MostAtOnce(); }

private:
    enum class State { Waiting, Making, Made };
    struct Entry {
        ImageJob job;
        State state = State::Waiting;
        uint64_t id = 0;
        MadeImages images;
        // Set when the entry is dropped, so that its making, if one has
        // begun, gives up its place in the budget and stops at its next row.
        std::shared_ptr<std::atomic<bool>> dropped = std::make_shared<std::atomic<bool>>(false);
    };
    class Guard;

    void StartWorkers();
    void Work();
    void Drop(std::map<int, Entry>::iterator entry);
    MadeImages Make(int index, const ImageJob& job, bool wantPhoto, bool wantThumb,
                    const std::atomic<bool>* dropped = nullptr);
    bool Busy() const;

    int FWorkers;
    MemoryBudget FBudget{kDefaultPreparationBudget};
    std::atomic<bool> FStopping = false;

    std::mutex FMutex;
    std::condition_variable FWork;    // something to make, or stopping
    std::condition_variable FChanged; // something was made
    std::map<int, Entry> FEntries;    // by photo index
    uint64_t FNextId = 1;
    std::vector<std::jthread> FThreads;
};

} // namespace zendrik
