#pragma once

#include <list>
#include <memory>
#include <string>

#include "wavefile/Chunk.h"

namespace ZQLib {

// A chunk whose data is a four-character form type followed by child chunks back to
// back ("RIFF"/"WAVE", "FORM"/"AIFF"). It owns its children; a null entry stands for a
// child whose identifier the container does not know.
class CContainerChunk : public CChunk {
public:
    using CChildList = std::list<std::unique_ptr<CChunk>>;

    CContainerChunk(const std::string& chunkId, const std::string& containerFormType);
    ~CContainerChunk() override;

    // Parses every child: known ones are read into objects, unknown ones leave a null
    // entry. Fails on a bad header, a wrong form type, a child reaching beyond the
    // container, a child body that fails or reads past its end, and an empty container.
    bool Read(CBinaryFileStream& stream) override;
    // Children are parsed by Read; the body is never read on its own.
    bool ReadBody(CBinaryFileStream& stream) override;
    // Writes the form type and then every child in order.
    bool WriteBody(CBinaryFileStream& stream) override;

    // A new, empty object for a known child identifier; null for any other.
    virtual std::unique_ptr<CChunk> CreateChild(const std::string& childId) const = 0;

    void AddChild(std::unique_ptr<CChunk> child) { children_.push_back(std::move(child)); }
    const CChildList& GetChildren() const { return children_; }
    const std::string& GetFormType() const { return formType_; }

private:
    std::string formType_;
    CChildList children_;
};

}  // namespace ZQLib
