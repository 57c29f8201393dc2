#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "wavefile/Chunk.h"

namespace ZQLib {

class CContainerChunk;

// A cursor over the child chunks of one container in a stream. Calling order: Begin,
// First, then GetCurrent / CreateCurrent / Next while GetState() is PositionedOnChild.
// Every header it loads must lie inside the container, so a walk never leaves it.
class CChunkIterator {
public:
    enum EState : uint32_t {
        PositionedOnChild = 0,  // a child header is loaded
        EndReached = 1,         // the walk ended at the container's end
        ErrorState = 2,         // error, or not yet positioned; bit 2 set means failure
    };

    explicit CChunkIterator(CBinaryFileStream& stream);
    ~CChunkIterator();
    CChunkIterator(const CChunkIterator&) = delete;
    CChunkIterator& operator=(const CChunkIterator&) = delete;

    // Reads the container's header at the get position and checks its identifier and
    // form type. The container is remembered, not owned.
    bool Begin(CContainerChunk& container);
    // Positions on the first child. A container holding nothing but its form type is
    // an error.
    void First();
    // Moves past the current child (and its pad byte) onto the next one, or to the end.
    void Next();
    // Identifier, size and position of the current child.
    bool GetCurrent(CChunk::CHeader& out) const;
    // Reads the current child through an object of the container's CreateChild; an
    // unknown identifier gives a null object and success. A body that fails or reads
    // past its chunk is an error. The get position is left behind what the body read.
    bool CreateCurrent(std::unique_ptr<CChunk>& out);

    uint32_t GetState() const { return state_; }
    bool IsOnChild() const { return state_ == PositionedOnChild; }
    bool HasFailed() const { return (state_ & ErrorState) != 0; }
    // Why Begin or the walk failed, for people: what in the file was wrong ("chunk 'fmt '
    // is 12 bytes", "truncated header") or the system's reason. Empty before a failure.
    const std::string& GetProblem() const { return problem_; }

private:
    // Keeps the first reason and returns false.
    bool Refuse(std::string problem);
    // The stream's own reason, or `atEnd` when it ran out of bytes.
    std::string StreamProblem(const std::string& atEnd) const;
    // Why the current child's body could not be read.
    std::string BodyProblem() const;
    // Reads the header at the get position if it is a valid child of the container,
    // then seeks back to its start.
    std::unique_ptr<CChunk::CHeader> LoadNextHeader();
    // Whether the get position lies inside the container's data.
    bool IsInsideContainer(std::streamoff position) const;

    CBinaryFileStream& stream_;
    CContainerChunk* container_ = nullptr;
    std::unique_ptr<CChunk::CHeader> current_;
    uint32_t state_ = ErrorState;
    std::streamoff fileLength_ = 0;  // measured by Begin
    std::string problem_;
};

}  // namespace ZQLib
