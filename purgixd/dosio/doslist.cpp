// The folder list of list.h for DOS, whose near memory is the one 64 KiB
// data segment that also holds the 32 KiB buffer and the stack. Nodes are
// packed into chunks of conventional memory taken from DOS (AH=48h): a
// chunk starts with the count of its live nodes and the offset where the
// next node goes; a node is the far address of the next node, the length of
// its path and the path with its zero. A List * is the node's segment and
// offset, never 0, never dereferenced. A chunk whose nodes are all gone goes
// back to DOS.
#include "../list.h"

#include <string.h>

#include "dosrt/dosrt.h"

namespace {

const uint16_t CHUNK_PARAGRAPHS = 256;
const uint16_t CHUNK_BYTES = CHUNK_PARAGRAPHS * 16;
// A chunk is only taken while this much stays free after it: the listing of
// a folder (dosFindFirst) needs 16 bytes per entry, so a folder of up to
// 2047 entries can still be listed when the list has used up the rest.
const uint16_t RESERVE_PARAGRAPHS = 2048;

struct ChunkHeader {
    uint16_t uLive;
    uint16_t uUsed;
};

struct NodeHeader {
    uint32_t uNext;
    uint16_t uLength;
};

uint16_t uCurrentChunk;
char szCopy[DOS_MAX_PATH];

uint32_t addressOf(const List *node)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(node));
}

List *nodeAt(uint32_t uAddress)
{
    return reinterpret_cast<List *>(static_cast<uintptr_t>(uAddress));
}

uint16_t segmentOf(const List *node)
{
    return static_cast<uint16_t>(addressOf(node) >> 16);
}

uint16_t offsetOf(const List *node)
{
    return static_cast<uint16_t>(addressOf(node));
}

NodeHeader headerOf(const List *node)
{
    NodeHeader header;
    dosrtFarRead(segmentOf(node), offsetOf(node), &header, sizeof header);
    return header;
}

void setNext(List *node, const List *next)
{
    const uint32_t uNext = addressOf(next);
    dosrtFarWrite(segmentOf(node), offsetOf(node), &uNext, sizeof uNext);
}

// A new chunk, when DOS has one and the reserve for listings stays free.
bool takeChunk()
{
    if (dosrtFarLargest() < CHUNK_PARAGRAPHS + RESERVE_PARAGRAPHS)
        return false;
    const uint16_t uSegment = dosrtFarAlloc(CHUNK_PARAGRAPHS);
    if (uSegment == 0)
        return false;
    const ChunkHeader header = { 0, sizeof(ChunkHeader) };
    dosrtFarWrite(uSegment, 0, &header, sizeof header);
    uCurrentChunk = uSegment;
    return true;
}

// A node holding szData (its length already checked), linked to nothing.
List *newNode(const char *szData)
{
    const uint16_t uLength = static_cast<uint16_t>(strlen(szData));
    const uint16_t uSize = static_cast<uint16_t>(sizeof(NodeHeader) + uLength + 1);
    ChunkHeader chunk = { 0, CHUNK_BYTES };
    if (uCurrentChunk != 0)
        dosrtFarRead(uCurrentChunk, 0, &chunk, sizeof chunk);
    if (CHUNK_BYTES - chunk.uUsed < uSize) {
        if (!takeChunk())
            return nullptr;
        dosrtFarRead(uCurrentChunk, 0, &chunk, sizeof chunk);
    }
    const uint16_t uOffset = chunk.uUsed;
    const NodeHeader node = { 0, uLength };
    dosrtFarWrite(uCurrentChunk, uOffset, &node, sizeof node);
    dosrtFarWrite(uCurrentChunk, static_cast<uint16_t>(uOffset + sizeof node), szData, static_cast<uint16_t>(uLength + 1));
    chunk.uUsed = static_cast<uint16_t>(uOffset + uSize);
    ++chunk.uLive;
    dosrtFarWrite(uCurrentChunk, 0, &chunk, sizeof chunk);
    return nodeAt(static_cast<uint32_t>(uCurrentChunk) << 16 | uOffset);
}

// The chunk of the last live node goes back to DOS, or, being the one that
// takes new nodes, starts again empty.
void freeNode(const List *node)
{
    const uint16_t uSegment = segmentOf(node);
    ChunkHeader chunk;
    dosrtFarRead(uSegment, 0, &chunk, sizeof chunk);
    if (--chunk.uLive != 0) {
        dosrtFarWrite(uSegment, 0, &chunk, sizeof chunk);
    } else if (uSegment == uCurrentChunk) {
        chunk.uUsed = sizeof(ChunkHeader);
        dosrtFarWrite(uSegment, 0, &chunk, sizeof chunk);
    } else {
        dosrtFarFree(uSegment);
    }
}

} // namespace

bool listCreate(List **root)
{
    if (root == nullptr)
        return false;
    *root = newNode("");
    return *root != nullptr;
}

bool listAdd(List **root, const char *data)
{
    if (root == nullptr || strlen(data) >= DOS_MAX_PATH)
        return false;
    List *plNode = newNode(data);
    if (plNode == nullptr)
        return false;
    setNext(plNode, *root);
    *root = plNode;
    return true;
}

bool listDestroy(List **root)
{
    if (root == nullptr || *root == nullptr)
        return false;
    for (List *plNode = *root; plNode != nullptr;) {
        List *plNext = listNext(plNode);
        freeNode(plNode);
        plNode = plNext;
    }
    return true;
}

bool listRemoveLast(List **root)
{
    if (root == nullptr || *root == nullptr)
        return false;
    List *plBefore = nullptr;
    List *plLast = *root;
    for (List *plNext = listNext(plLast); plNext != nullptr; plNext = listNext(plLast)) {
        plBefore = plLast;
        plLast = plNext;
    }
    freeNode(plLast);
    if (plBefore == nullptr)
        *root = nullptr;
    else
        setNext(plBefore, nullptr);
    return true;
}

List *listNext(const List *node)
{
    return nodeAt(headerOf(node).uNext);
}

const char *listData(const List *node)
{
    const NodeHeader header = headerOf(node);
    dosrtFarRead(segmentOf(node), static_cast<uint16_t>(offsetOf(node) + sizeof header), szCopy,
                 static_cast<uint16_t>(header.uLength + 1));
    return szCopy;
}
