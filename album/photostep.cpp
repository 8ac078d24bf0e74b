// The image step of a generation run: for each photo, its two questions,
// then its large photo and thumbnail, prepared ahead where workers allow.

#include "albumclasses.h"
#include "files.h"
#include "images.h"
#include "overwrite.h"
#include "preparation.h"
#include "sitefolders.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zendrik {

std::string TPhotograph::GeneratedName(const char* kind) const
{
    return FGenerated ? kind + std::to_string(FGeneratedNumber) + FGeneratedExtension : std::string();
}

void TPhotograph::GenerateImages(SiteFolders& folders, const std::string& photoDirectory, int thumbHeight,
                                 int thumbWidth, bool preserveRatio, bool& overwriteAll, bool& skipAll,
                                 bool fastResize, const ImageMaker& make)
{
    FGeneratedExtension = GeneratedExtension(FFileName);
    FGeneratedNumber = FNumber;
    FGenerated = true;
    const std::string photoFileName = GetPhotoFileName();
    const std::string thumbFileName = GetThumbFileName();

    // One decode serves both images: when the large photo is written, the
    // thumbnail is made with it, although its own question comes only once
    // the photo is on disk. The source is not read by this step when neither
    // is to be written (a photo prepared ahead has been read already; its
    // images are dropped).
    const ImageJob job{FFileName, FPhotoSize, FPreserveLargeRatio, {thumbWidth, thumbHeight}, preserveRatio,
                       fastResize};
    std::optional<MadeImages> made;

    const std::string photoPath = photoDirectory + files::PathDelimiter + photoFileName;
    // The folder is taken from `folders` after each question, which opens it again.
    if (MayWrite(folders.Photos(), photoFileName, OverwriteQuestion("The photo '", photoPath), overwriteAll,
                 skipAll, folders)) {
        if (FPhotoSize != 4 && !PhotoBox(FPhotoSize))
            throw AlbumError("Invalid Photo Size Selected.");
        made = make(job, true, true);
        files::WriteWholeFile(folders.Photos(), photoFileName, made->Photo());
    }

    const std::string thumbPath = photoDirectory + files::PathDelimiter + thumbFileName;
    if (!MayWrite(folders.Photos(), thumbFileName, OverwriteQuestion("The file, '", thumbPath), overwriteAll,
                  skipAll, folders))
        return;
    // Fitted, the thumbnail is never larger than its source; stretched, it is the box.
    if (!preserveRatio)
        CheckImageSize("thumbnail", {thumbWidth, thumbHeight});
    if (!made)
        made = make(job, false, true);
    files::WriteWholeFile(folders.Photos(), thumbFileName, made->Thumb());
}

ImageJob TAlbum::JobFor(const TPhotograph& photo) const
{
    return {photo.FFileName, FPhotoSize, FPreserveLargeRatio, {FThumbWidth, FThumbHeight}, FPreserveRatio, FFastResize};
}

void TAlbum::GeneratePhotograph(int Index)
{
    // A link may have taken a folder's place since the last step; the photo
    // folder is made here when missing.
    SiteFolders folders(*this, SiteFolders::kPhotoFolderStep, FPrompt);
    TPhotograph& photo = *FPhotographs.Items(Index);
    photo.SetNumber(Index + 1);
    photo.FPreserveLargeRatio = FPreserveLargeRatio;
    photo.FPhotoSize = FPhotoSize;

    // The next photos are made while this one's questions wait for answers.
    // After No to All nothing more is written in this phase.
    std::vector<std::pair<int, ImageJob>> upcoming;
    const int last = std::min(GetPhotoCount() - 1, Index + FPreparer->Lookahead());
    for (int next = Index + 1; !FSkipAll && next <= last; ++next)
        upcoming.emplace_back(next, JobFor(*FPhotographs.Items(next)));
    FPreparer->Plan(Index, upcoming);

    photo.GenerateImages(folders, PhotoFolderPath(), FThumbHeight, FThumbWidth, FPreserveRatio, FOverwriteAll,
                         FSkipAll, FFastResize, [&](const ImageJob& job, bool wantPhoto, bool wantThumb) {
                             return FPreparer->Take(Index, job, wantPhoto, wantThumb);
                         });
}

void TAlbum::StopPreparingPhotographs()
{
    FPreparer->Stop();
}

} // namespace zendrik
