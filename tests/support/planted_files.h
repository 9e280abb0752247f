#pragma once

#include <string>
#include <vector>

// What a hostile program could leave where the client reads one of its own
// files, each planted so that a reader that follows it, waits on it or reads
// it whole would show: the file's good text sits behind each link and at
// the start of the huge file.

enum class Planted {
    HugeSparseFile, // the good text, then holes up to 2 GiB
    Fifo,           // nobody ever writes to it
    LinkToFifo,
    LinkToDevZero,
    LinkToAnotherFile, // a file holding the good text
    Folder,
};

struct PlantedKind {
    Planted kind;
    const char* name;
};
const std::vector<PlantedKind>& plantedKinds();

// Puts `kind` at `path`; the targets it needs go beside it, named after it.
void plant(Planted kind, const std::string& path, const std::string& goodText);

// Opens every FIFO that `plant` made for `path` for writing and closes it
// again, which lets a reader stuck in its open go on (so a failing test
// ends instead of hanging).
void releasePlantedFifos(const std::string& path);
