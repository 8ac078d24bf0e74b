/*
 * Makes a photo's two images from one decode of its source, gates the memory each making may use,
 * and runs such makings ahead on worker threads. MakeImages feeds every row of the source to a
 * list of sinks; with a guard, an Admission sink goes first, so memory is asked for before pixels
 * are drawn and the guard can stop the decode at any row. MemoryBudget grants that memory, making
 * requests wait in photo-index order, and also counts made bytes held until they are taken.
 * PhotoPreparer keeps one entry per photo index under its mutex: workers pick the Waiting entry
 * with the lowest index, make it outside the lock, and store it as Made. Take either waits for a
 * matching entry or makes the images on the caller's thread, and Stop ends everything and clears
 * the entries.
 */
#include "preparation.h"

#include "albumerror.h"

#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>

namespace zendrik {

namespace {

// Takes part in choosing the decoding scale for an image that is not wanted,
// and ignores its rows.
class ScaleOnly : public jpeg::RowSink {
public:
    explicit ScaleOnly(GeneratedImage& image) : FImage(image) {}
    // Forwarded so that an unwanted image still pulls the decoding scale its way, and a wanted
    // image's bytes stay the same whether or not the other image was wanted.
    int ChooseScale(const jpeg::Header& header) override { return FImage.ChooseScale(header); }
    void Start(int, int) override {}
    void PushRow(const Color32*) override {}

private:
    GeneratedImage& FImage;
};

// Asks the guard for the memory the wanted images will hold once the
// source's header is known, or, for a source that cannot be read, once its
// images start without pixels; and at every row whether to go on.
class Admission : public jpeg::RowSink {
public:
    Admission(PreparationGuard& guard, std::vector<const GeneratedImage*> all,
              std::vector<const GeneratedImage*> wanted)
        : FGuard(guard), FAll(std::move(all)), FWanted(std::move(wanted))
    {
    }

    int ChooseScale(const jpeg::Header& header) override
    {
        // The largest scale any image asks for wins, starting from 1: if the photo asks for 2 and
        // the thumbnail for 4, the source is decoded at 4.
        int scale = 1;
        for (const GeneratedImage* image : FAll)
            scale = std::max(scale, image->ScaleFor(header));
        Admit(header, scale);
        return scale;
    }
    void Start(int, int) override
    {
        // Start without an earlier ChooseScale means no header came, so memory is admitted from an
        // empty header at full scale.
        if (!FAdmitted)
            Admit(jpeg::Header{}, jpeg::kFullScale); // the source could not be read
        FGuard.Check();
    }
    // The guard throws to stop, so a dropped or stopped making ends at its next row.
    void PushRow(const Color32*) override { FGuard.Check(); }

private:
    void Admit(const jpeg::Header& header, int scale)
    {
        // Only wanted images are counted; an unwanted one holds no pixels here.
        std::vector<ImageDemand> demands;
        for (const GeneratedImage* image : FWanted)
            demands.push_back(image->DemandFor(header));
        FGuard.Admit(PreparationBytes(header, scale, demands));
        FAdmitted = true;
    }

    PreparationGuard& FGuard;
    std::vector<const GeneratedImage*> FAll, FWanted;
    bool FAdmitted = false;
};

// Turns any exception into a pointer that can be stored and rethrown later; null when the attempt
// succeeds.
std::exception_ptr Failure(const std::function<void()>& attempt)
{
    try {
        attempt();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

} // namespace

MadeImages MakeImages(const ImageJob& job, bool wantPhoto, bool wantThumb, PreparationGuard* guard)
{
    const StretchFilter filter = job.fastResize ? StretchFilter::Nearest : StretchFilter::Linear;
    MadeImages made;
    std::optional<GeneratedImage> photo, thumb;
    // An image that cannot be set up keeps its error and is left out of the decode, so the other
    // image can still be made.
    made.SetPhotoError(Failure([&] {
        if (job.photoSize == 4)
            photo.emplace(kPhotoQuality);
        else if (std::optional<ImageSize> box = PhotoBox(job.photoSize))
            photo.emplace(*box, job.keepPhotoRatio, filter, kPhotoQuality);
        else
            throw AlbumError("Invalid Photo Size Selected.");
    }));
    made.SetThumbError(Failure([&] {
        if (!job.keepThumbRatio)
            CheckImageSize("thumbnail", job.thumbBox);
        thumb.emplace(job.thumbBox, job.keepThumbRatio, filter, kThumbQuality);
    }));

    // Both images failed to set up, so the source is never read.
    if (!photo && !thumb)
        return made;

    std::optional<ScaleOnly> photoScale, thumbScale;
    std::vector<jpeg::RowSink*> sinks;
    std::vector<const GeneratedImage*> all, wanted;
    // The ScaleOnly optionals live until this function returns, so the sink pointers taken here
    // stay valid through the decode.
    auto join = [&](std::optional<GeneratedImage>& image, bool want, std::optional<ScaleOnly>& scaleOnly) {
        if (!image)
            return;
        all.push_back(&*image);
        if (want) {
            wanted.push_back(&*image);
            sinks.push_back(&*image);
        } else {
            sinks.push_back(&scaleOnly.emplace(*image));
        }
    };
    join(photo, wantPhoto, photoScale);
    join(thumb, wantThumb, thumbScale);
    // First, so that nothing is drawn before the memory is granted.
    std::optional<Admission> admission;
    if (guard)
        sinks.insert(sinks.begin(), &admission.emplace(*guard, all, wanted));
    // A failed decode, including one stopped by the guard, leaves the same error on both images.
    if (std::exception_ptr error = Failure([&] { DecodeSource(job.source, sinks); })) {
        made.SetPhotoError(error);
        made.SetThumbError(error);
        return made;
    }
    // An image that was set up but not wanted gets no error and keeps empty bytes.
    if (photo && wantPhoto)
        made.SetPhotoError(Failure([&] { made.SetPhoto(photo->Finish()); }));
    if (thumb && wantThumb)
        made.SetThumbError(Failure([&] { made.SetThumb(thumb->Finish()); }));
    return made;
}

// ---- MemoryBudget ------------------------------------------------------------

bool MemoryBudget::Acquire(uint64_t bytes, int photo, const std::atomic<bool>* withdrawn)
{
    // A null flag means the request can never be withdrawn.
    auto isWithdrawn = [withdrawn] { return withdrawn != nullptr && withdrawn->load(); };
    bool granted = false;
    {
        std::unique_lock lock(FMutex);
        // The returned iterator lets erase remove just this request, even when another request
        // waits for the same photo index.
        const auto waiting = FWaiting.insert(photo);
        FChanged.wait(lock, [&] {
            // A request must fit and its photo must be the lowest waiting index: with photos 5 and
            // 7 waiting, 7 waits even if it fits and 5 does not.
            return FCancelled || isWithdrawn() || (Granted(bytes) && *FWaiting.begin() == photo);
        });
        FWaiting.erase(waiting);
        // A cancelled or withdrawn request takes nothing, so its guard never releases anything.
        granted = !FCancelled && !isWithdrawn();
        if (granted)
            Take(bytes);
    }
    // Removing this waiter may let the next lowest index through, even when nothing was taken.
    FChanged.notify_all(); // the next in line may fit as well
    return granted;
}

void MemoryBudget::Wake()
{
    // Taking the lock orders the flag before any waiter's next look at it,
    // so that none can miss it and sleep on.
    { std::lock_guard lock(FMutex); }
    FChanged.notify_all();
}

bool MemoryBudget::TryAcquire(uint64_t bytes)
{
    std::lock_guard lock(FMutex);
    // Refused while anyone waits, so this cannot get ahead of the queue.
    if (FCancelled || !FWaiting.empty() || !Granted(bytes))
        return false;
    Take(bytes);
    return true;
}

void MemoryBudget::Take(uint64_t bytes)
{
    FUsed += bytes;
    // FMakings also lets Granted pass any request while no making holds memory.
    FMost = std::max(FMost, ++FMakings);
}

void MemoryBudget::Release(uint64_t bytes)
{
    {
        std::lock_guard lock(FMutex);
        FUsed -= bytes;
        --FMakings;
    }
    FChanged.notify_all();
}

// Counted in FUsed, so later requests must fit beside these bytes, but they never block a request
// on their own when no making holds memory.
void MemoryBudget::Hold(uint64_t bytes)
{
    std::lock_guard lock(FMutex);
    FUsed += bytes;
}

void MemoryBudget::Unhold(uint64_t bytes)
{
    {
        std::lock_guard lock(FMutex);
        FUsed -= bytes;
    }
    FChanged.notify_all();
}

void MemoryBudget::Cancel()
{
    {
        std::lock_guard lock(FMutex);
        FCancelled = true;
    }
    FChanged.notify_all();
}

// Only lifts the cancel; memory still taken or held stays counted.
void MemoryBudget::Reset()
{
    std::lock_guard lock(FMutex);
    FCancelled = false;
}

void MemoryBudget::SetLimit(uint64_t limit)
{
    {
        std::lock_guard lock(FMutex);
        FLimit = limit;
    }
    // A larger limit may let waiting requests fit now.
    FChanged.notify_all();
}

int MemoryBudget::MostAtOnce() const
{
    std::lock_guard lock(FMutex);
    return FMost;
}

int MemoryBudget::Waiting() const
{
    std::lock_guard lock(FMutex);
    return static_cast<int>(FWaiting.size());
}

// ---- PhotoPreparer -------------------------------------------------------------

namespace {

// Ends a preparation that was stopped; never reaches the caller.
struct Stopped {};

int DefaultWorkers()
{
    // hardware_concurrency may report 0; at least one worker is kept.
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

} // namespace

// Holds a making's memory from its admission to its end, and stops it at its
// next row once the preparer stops or its entry was dropped (`dropped`, null
// for a making on the caller's thread, which is always wanted).
class PhotoPreparer::Guard : public PreparationGuard {
public:
    Guard(MemoryBudget& budget, int photo, const std::atomic<bool>& stopping, const std::atomic<bool>* dropped)
        : FBudget(budget), FPhoto(photo), FStopping(stopping), FDropped(dropped)
    {
    }
    ~Guard()
    {
        // Only a guard that was admitted gives memory back.
        if (FTaken)
            FBudget.Release(*FTaken);
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

    void Admit(uint64_t bytes) override
    {
        // A refused request throws Stopped, which MakeImages stores as both images' error.
        if (!FBudget.Acquire(bytes, FPhoto, FDropped))
            throw Stopped();
        FTaken = bytes;
    }
    void Check() override
    {
        if (FStopping.load(std::memory_order_relaxed) ||
            (FDropped != nullptr && FDropped->load(std::memory_order_relaxed)))
            throw Stopped();
    }

private:
    MemoryBudget& FBudget;
    int FPhoto;
    const std::atomic<bool>& FStopping;
    const std::atomic<bool>* FDropped;
    std::optional<uint64_t> FTaken;
};

PhotoPreparer::PhotoPreparer() : FWorkers(DefaultWorkers()) {}

PhotoPreparer::~PhotoPreparer()
{
    // Joins every worker before the members they use are destroyed.
    Stop();
}

void PhotoPreparer::SetWorkers(int workers)
{
    // Stop clears the threads, so the next StartWorkers starts the new count.
    Stop();
    FWorkers = std::max(1, workers);
}

void PhotoPreparer::SetBudget(uint64_t bytes)
{
    Stop();
    FBudget.SetLimit(bytes);
}

void PhotoPreparer::Plan(int current, const std::vector<std::pair<int, ImageJob>>& upcoming)
{
    // With one worker no entries are made, so every Take makes on the caller's thread.
    if (FWorkers <= 1)
        return;
    {
        std::lock_guard lock(FMutex);
        for (auto entry = FEntries.begin(); entry != FEntries.end();) {
            // Taken before Drop, which erases the entry and invalidates its iterator.
            auto next = std::next(entry);
            const auto planned = std::find_if(upcoming.begin(), upcoming.end(), [&](const auto& job) {
                return job.first == entry->first && job.second == entry->second.job;
            });
            // An entry survives only for the current photo or for an upcoming index with an equal
            // job.
            if (entry->first != current && planned == upcoming.end())
                Drop(entry);
            entry = next;
        }
        for (const auto& [index, job] : upcoming)
            if (index != current && !FEntries.contains(index))
                FEntries[index] = Entry{job, State::Waiting, FNextId++, {}};
    }
    if (!upcoming.empty())
        StartWorkers();
    FWork.notify_all();
}

// Under the lock. A photo being made is told to give up, and its worker
// drops whatever it has when it finds its entry gone.
void PhotoPreparer::Drop(std::map<int, Entry>::iterator entry)
{
    // A Made entry's bytes were held in the budget and are given back.
    if (entry->second.state == State::Made)
        FBudget.Unhold(entry->second.images.Bytes());
    if (entry->second.state == State::Making) {
        // Wake lets a making still waiting in Acquire see the flag and give up its place.
        entry->second.dropped->store(true);
        FBudget.Wake();
    }
    FEntries.erase(entry);
}

MadeImages PhotoPreparer::Take(int index, const ImageJob& job, bool wantPhoto, bool wantThumb)
{
    {
        std::unique_lock lock(FMutex);
        auto entry = FEntries.find(index);
        // Only an entry already being made or made for this very job is awaited.
        if (entry != FEntries.end() && entry->second.job == job && entry->second.state != State::Waiting) {
            const uint64_t id = entry->second.id;
            FChanged.wait(lock, [&] {
                // The map may change while unlocked, so the entry is looked up again at each wake.
                entry = FEntries.find(index);
                return entry == FEntries.end() || entry->second.id != id || entry->second.state == State::Made;
            });
            // A missing entry or a changed id means it was dropped; the images are then made below
            // on the caller's thread.
            if (entry != FEntries.end() && entry->second.id == id) {
                MadeImages made = std::move(entry->second.images);
                // The bytes leave the preparer, so the budget stops holding them.
                FBudget.Unhold(made.Bytes());
                FEntries.erase(entry);
                return made;
            }
        } else if (entry != FEntries.end()) {
            Drop(entry); // not started yet, or made for other settings
        }
    }
    return Make(index, job, wantPhoto, wantThumb);
}

MadeImages PhotoPreparer::Make(int index, const ImageJob& job, bool wantPhoto, bool wantThumb,
                               const std::atomic<bool>* dropped)
{
    // No dropped flag: a making on the caller's thread is stopped only by Stop.
    Guard guard(FBudget, index, FStopping, dropped);
    return MakeImages(job, wantPhoto, wantThumb, &guard);
}

void PhotoPreparer::StartWorkers()
{
    // One set of workers at a time; Stop clears it.
    if (!FThreads.empty())
        return;
    for (int i = 0; i < FWorkers; ++i)
        FThreads.emplace_back([this] { Work(); });
}

void PhotoPreparer::Work()
{
    std::unique_lock lock(FMutex);
    for (;;) {
        auto waiting = FEntries.end();
        FWork.wait(lock, [&] {
            // The map is ordered by index, so the lowest waiting photo is made first.
            waiting = std::find_if(FEntries.begin(), FEntries.end(),
                                   [](const auto& entry) { return entry.second.state == State::Waiting; });
            return FStopping || waiting != FEntries.end();
        });
        if (FStopping)
            return;
        const int index = waiting->first;
        const uint64_t id = waiting->second.id;
        const ImageJob job = waiting->second.job;
        // A copy of the flag, which stays alive after Drop erases the entry.
        const std::shared_ptr<std::atomic<bool>> dropped = waiting->second.dropped;
        // Marked under the lock, so no other worker picks the same entry.
        waiting->second.state = State::Making;
        lock.unlock();

        MadeImages made;
        try {
            made = Make(index, job, true, true, dropped.get());
        } catch (...) { // whatever MakeImages could not keep, the step rethrows
            made.SetPhotoError(std::current_exception());
            made.SetThumbError(std::current_exception());
        }

        lock.lock();
        auto entry = FEntries.find(index);
        // A result for an entry that was dropped, replaced or stopped is discarded without being
        // held.
        if (entry != FEntries.end() && entry->second.id == id && !FStopping) {
            FBudget.Hold(made.Bytes());
            entry->second.images = std::move(made);
            entry->second.state = State::Made;
        }
        // Take and WaitUntilIdle check their conditions again.
        FChanged.notify_all();
    }
}

void PhotoPreparer::Stop()
{
    {
        std::lock_guard lock(FMutex);
        // Set under the lock, so a worker between its check and its wait cannot miss it.
        FStopping = true;
    }
    FBudget.Cancel();
    FWork.notify_all();
    FChanged.notify_all();
    // The lock is not held here, since workers need it to finish their loop.
    FThreads.clear(); // joins
    std::lock_guard lock(FMutex);
    while (!FEntries.empty())
        Drop(FEntries.begin());
    // Cleared only after every entry is gone, so the next Plan starts workers afresh.
    FStopping = false;
    FBudget.Reset();
}

bool PhotoPreparer::Busy() const
{
    // Called with FMutex held.
    return std::any_of(FEntries.begin(), FEntries.end(),
                       [](const auto& entry) { return entry.second.state != State::Made; });
}

void PhotoPreparer::WaitUntilIdle()
{
    std::unique_lock lock(FMutex);
    // Without workers nothing can become Made, so waiting on an unfinished entry would never end.
    FChanged.wait(lock, [&] { return FThreads.empty() || !Busy(); });
}

} // namespace zendrik
