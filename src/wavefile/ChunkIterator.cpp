#include "wavefile/ChunkIterator.h"

#include "wavefile/ContainerChunk.h"

namespace ZQLib {

namespace {

constexpr std::streamoff kHeaderLength = 8;
constexpr std::streamoff kFormTypeLength = 4;

}  // namespace

CChunkIterator::CChunkIterator(CBinaryFileStream& stream) : stream_(stream) {}

CChunkIterator::~CChunkIterator() = default;

bool CChunkIterator::Begin(CContainerChunk& container) {
    if (!container.ReadHeader(stream_)) {
        return false;
    }
    std::string formType;
    if (!CChunk::CHeader::ReadId(stream_, formType) || formType != container.GetFormType()) {
        return false;
    }
    container_ = &container;
    return true;
}

void CChunkIterator::First() {
    current_.reset();
    state_ = ErrorState;
    if (container_ == nullptr) {
        return;
    }
    stream_.seekg(container_->GetDataPos() + kFormTypeLength);
    if (stream_.fail()) {
        return;
    }
    if (IsInsideContainer(stream_.tellg())) {
        current_ = LoadNextHeader();
        state_ = current_ ? PositionedOnChild : ErrorState;
    } else {
        state_ |= EndReached;  // nothing but the form type: an error as well
    }
}

void CChunkIterator::Next() {
    if (state_ != PositionedOnChild) {
        return;
    }
    if (!current_->Skip(stream_)) {
        current_.reset();
        state_ |= ErrorState;
        return;
    }
    const std::streamoff position = stream_.tellg();
    current_.reset();
    if (IsInsideContainer(position)) {
        current_ = LoadNextHeader();
        state_ = current_ ? PositionedOnChild : ErrorState;
    } else {
        state_ = EndReached;
    }
}

bool CChunkIterator::GetCurrent(CChunk::CHeader& out) const {
    if (state_ != PositionedOnChild) {
        return false;
    }
    out.id = current_->id;
    out.size = current_->size;
    out.dataPos = current_->dataPos;
    return true;
}

bool CChunkIterator::CreateCurrent(std::unique_ptr<CChunk>& out) {
    out.reset();
    if (state_ != PositionedOnChild) {
        return false;
    }
    std::unique_ptr<CChunk> child = container_->CreateChild(current_->id);
    if (!child) {
        return true;  // a chunk this container does not know is skipped, not refused
    }
    if (!child->Read(stream_)) {
        return false;
    }
    const std::streamoff position = stream_.tellg();
    if (position < 0 || position > current_->DataEnd()) {
        return false;  // the body read beyond its own chunk
    }
    out = std::move(child);
    return true;
}

std::unique_ptr<CChunk::CHeader> CChunkIterator::LoadNextHeader() {
    auto header = std::make_unique<CChunk::CHeader>();
    if (!header->Read(stream_) || !header->IsValid()) {
        return nullptr;
    }
    const int64_t containerBegin = container_->GetDataPos();
    const int64_t containerEnd = container_->GetHeader().DataEnd();
    if (header->dataPos < containerBegin || header->DataEnd() > containerEnd) {
        return nullptr;
    }
    stream_.seekg(header->dataPos - kHeaderLength);  // the child's own Read starts here
    if (stream_.fail()) {
        return nullptr;
    }
    return header;
}

bool CChunkIterator::IsInsideContainer(std::streamoff position) const {
    return position >= container_->GetDataPos() && position < container_->GetHeader().DataEnd();
}

}  // namespace ZQLib
