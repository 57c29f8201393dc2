/*
 * Walks the child chunks of one container chunk, one header at a time. Begin checks the
 * container's header and form type and measures the file. First and Next move to each child and
 * check that it lies wholly inside the container. GetCurrent copies the current header, and
 * CreateCurrent reads the child that the container makes for that identifier. Each failed check
 * records a message, and only the first one is kept.
 */
#include "wavefile/ChunkIterator.h"

#include "wavefile/ContainerChunk.h"

namespace ZQLib {

namespace {

constexpr std::streamoff kHeaderLength = 8;
constexpr std::streamoff kFormTypeLength = 4;

// A chunk identifier for a message: quoted, with bytes that are not printable as '?'.
std::string Quoted(const std::string& id) {
    std::string text = "'";
    for (char c : id) {
        const auto byte = static_cast<unsigned char>(c);
        text += byte >= 0x20 && byte < 0x7F ? c : '?';
    }
    return text + "'";
}

std::string ChunkName(const std::string& id) { return "chunk " + Quoted(id); }

}  // namespace

CChunkIterator::CChunkIterator(CBinaryFileStream& stream) : stream_(stream) {}

CChunkIterator::~CChunkIterator() = default;

bool CChunkIterator::Refuse(std::string problem) {
    // The first problem stays the reported one; the false result lets callers return this call
    // directly.
    if (problem_.empty()) {
        problem_ = std::move(problem);
    }
    return false;
}

std::string CChunkIterator::StreamProblem(const std::string& atEnd) const {
    if (stream_.LastError() != 0) {
        return stream_.LastErrorText();
    }
    // At end of file the caller's text describes the cut; any other failure reads as "cannot be
    // read".
    return stream_.eof() ? atEnd : std::string("cannot be read");
}

std::string CChunkIterator::BodyProblem() const {
    if (stream_.LastError() != 0) {
        return stream_.LastErrorText();
    }
    const std::string name = ChunkName(current_->id);
    // A body that ends beyond the file length measured by Begin was cut off; otherwise the chunk
    // fits in the file, and its content needed more than its size.
    if (current_->DataEnd() > fileLength_) {
        return "file ends inside " + name;
    }
    // The chunk is whole, but smaller than its content must be.
    return name + " is " + std::to_string(current_->size) + " bytes";
}

bool CChunkIterator::Begin(CContainerChunk& container) {
    const std::streamoff start = stream_.tellg();
    // The file length is measured once here, so that BodyProblem can later tell a cut-off file
    // from a chunk that is too small.
    stream_.seekg(0, std::ios_base::end);
    fileLength_ = stream_.tellg();
    stream_.seekg(start);
    if (!container.ReadHeader(stream_)) {
        if (stream_.fail()) {
            return Refuse(StreamProblem("truncated header"));
        }
        // The header was read, but refused: read it again to tell why.
        CChunk::CHeader header;
        stream_.seekg(start);
        header.Read(stream_);
        if (header.id != container.GetId()) {
            return Refuse("no " + ChunkName(container.GetId()) + " at the start");
        }
        return Refuse(ChunkName(header.id) + " has an invalid size");
    }
    std::string formType;
    if (!CChunk::CHeader::ReadId(stream_, formType)) {
        return Refuse(StreamProblem("truncated header"));
    }
    if (formType != container.GetFormType()) {
        return Refuse("form type " + Quoted(formType) + " is not " + Quoted(container.GetFormType()));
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
    // Children begin behind the container's four-byte form type.
    stream_.seekg(container_->GetDataPos() + kFormTypeLength);
    if (stream_.fail()) {
        Refuse(StreamProblem("truncated header"));
        return;
    }
    if (IsInsideContainer(stream_.tellg())) {
        current_ = LoadNextHeader();
        state_ = current_ ? PositionedOnChild : ErrorState;
    } else {
        // A container whose body is only its form type ends at once, with both the end bit and the
        // error bit set.
        state_ |= EndReached;  // nothing but the form type: an error as well
        Refuse(ChunkName(container_->GetId()) + " holds no chunks");
    }
}

void CChunkIterator::Next() {
    if (state_ != PositionedOnChild) {
        return;
    }
    if (!current_->Skip(stream_)) {
        Refuse(StreamProblem("file ends inside " + ChunkName(current_->id)));
        current_.reset();
        state_ |= ErrorState;
        return;
    }
    const std::streamoff position = stream_.tellg();
    current_.reset();
    // Skip passed the pad byte too: in a container with data at 12 and 40 bytes long (end 52), a
    // child with data at 24 and size 27 skips to 52, which ends the walk.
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
        return Refuse(BodyProblem());
    }
    const std::streamoff position = stream_.tellg();
    // A read that stops short of the body's end is accepted, because Next seeks by the header
    // alone; only reading past DataEnd (pad not counted) is refused.
    if (position < 0 || position > current_->DataEnd()) {
        return Refuse(BodyProblem());  // the body read beyond its own chunk
    }
    out = std::move(child);
    return true;
}

std::unique_ptr<CChunk::CHeader> CChunkIterator::LoadNextHeader() {
    auto header = std::make_unique<CChunk::CHeader>();
    const std::string container = ChunkName(container_->GetId());
    if (!header->Read(stream_)) {
        Refuse(StreamProblem("file ends before the end of " + container));
        return nullptr;
    }
    if (!header->IsValid()) {
        Refuse(ChunkName(header->id) + " has an invalid size");
        return nullptr;
    }
    const int64_t containerBegin = container_->GetDataPos();
    const int64_t containerEnd = container_->GetHeader().DataEnd();
    // A child with data at 44 and size 10 ends at 54, so it is refused inside a container that
    // ends at 52.
    if (header->dataPos < containerBegin || header->DataEnd() > containerEnd) {
        Refuse(ChunkName(header->id) + " runs past the end of " + container);
        return nullptr;
    }
    stream_.seekg(header->dataPos - kHeaderLength);  // the child's own Read starts here
    if (stream_.fail()) {
        Refuse(StreamProblem("truncated file"));
        return nullptr;
    }
    return header;
}

bool CChunkIterator::IsInsideContainer(std::streamoff position) const {
    // The range is half-open, so the container's DataEnd itself already counts as outside.
    return position >= container_->GetDataPos() && position < container_->GetHeader().DataEnd();
}

}  // namespace ZQLib
