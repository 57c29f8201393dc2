/*
 * Parses and serialises a container chunk. Read walks the children with a CChunkIterator and
 * stores each child in order, null for an unknown identifier. WriteBody writes the form type, then
 * calls each child's own Write and fails on a null entry.
 */
#include "wavefile/ContainerChunk.h"

#include "wavefile/ChunkIterator.h"

namespace ZQLib {

CContainerChunk::CContainerChunk(const std::string& chunkId, const std::string& containerFormType)
    : CChunk(chunkId), formType_(containerFormType) {}

CContainerChunk::~CContainerChunk() = default;

bool CContainerChunk::Read(CBinaryFileStream& stream) {
    CChunkIterator iterator(stream);
    if (!iterator.Begin(*this)) {
        return false;
    }
    for (iterator.First(); iterator.IsOnChild(); iterator.Next()) {
        std::unique_ptr<CChunk> child;
        if (!iterator.CreateCurrent(child)) {
            return false;
        }
        children_.push_back(std::move(child));
    }
    // The loop also stops on a failed walk, such as an empty container, so the iterator's state
    // decides the result.
    return !iterator.HasFailed();
}

bool CContainerChunk::ReadBody(CBinaryFileStream& /*stream*/) { return false; }

bool CContainerChunk::WriteBody(CBinaryFileStream& stream) {
    if (!CHeader::WriteId(stream, formType_)) {
        return false;
    }
    for (const std::unique_ptr<CChunk>& child : children_) {
        if (!child || !child->Write(stream)) {
            return false;
        }
    }
    return true;
}

}  // namespace ZQLib
