// The overwrite engine: one byte range of one open file written with the
// generator's data once per pass, every block committed, holes of the file's
// data passed over, the last pass read back with -verify.
#include <stdio.h>
#include <string.h>

#include "random.h"
#include "wipe.h"
#include "wipe/console.h"

namespace {

const char szProgress[] = "\r|%s| %s | %.02f%%";

void drawProgress(const PurgixContext *context, char *szBar, int16_t iProgress, float fProgress)
{
    if (iProgress > 0 && iProgress <= BAR_LENGTH)
        memset(szBar, '=', static_cast<size_t>(iProgress));
    printf(szProgress, szBar, context->m_szShowName, static_cast<double>(fProgress));
    fflush(stdout);
}

// The stretch of file data the engine last asked for, [uStart, uEnd).
struct DataStretch {
    ufsize uStart;
    ufsize uEnd;
};

// Bytes from uOffset on that lie in a hole of the data the file held on
// entry (before uDataEnd) and so need no writing: whole blocks of the
// buffer's size, or all that is left of the range. 0 when the next block is
// to be written. The host is asked once per stretch of data.
ufsize holeAhead(int16_t iFile, ufsize uOffset, ufsize uLength, ufsize uDataEnd, uint16_t uBlock, DataStretch *pStretch)
{
    if (uOffset >= uDataEnd)
        return 0;
    if (uOffset >= pStretch->uEnd && !dosFindData(iFile, uOffset, &pStretch->uStart, &pStretch->uEnd)) {
        pStretch->uStart = uOffset;
        pStretch->uEnd = uDataEnd;
    }
    if (pStretch->uStart <= uOffset)
        return 0;
    const ufsize uHole = (pStretch->uStart < uDataEnd ? pStretch->uStart : uDataEnd) - uOffset;
    return uHole >= uLength ? uLength : uHole / uBlock * uBlock;
}

// The next step of a pass, of the pass and of its read-back alike: the
// bytes at uOffset that a hole lets it pass over (*pbHole), or the next
// block to write, the buffer's size or what is left of the range.
ufsize nextStep(const PurgixContext *context, ufsize uOffset, ufsize uLength, ufsize uDataEnd, DataStretch *pStretch, bool *pbHole)
{
    const ufsize uSkip = holeAhead(context->m_iFile, uOffset, uLength, uDataEnd, context->m_uBufferSize, pStretch);
    *pbHole = uSkip != 0;
    if (*pbHole)
        return uSkip;
    return uLength < context->m_uBufferSize ? uLength : context->m_uBufferSize;
}

// Whether [uOffset, uOffset + uLength) of the file, as the storage holds
// it, equals pExpected; *puBad receives the offset of the first byte that
// differs or could not be read.
bool storedAs(int16_t iFile, ufsize uOffset, const uint8_t *pExpected, ufsize uLength, ufsize *puBad)
{
    uint8_t aStored[DOS_READ_BACK_PIECE];
    for (ufsize uDone = 0; uDone < uLength;) {
        const ufsize uLeft = uLength - uDone;
        const uint16_t uPiece = static_cast<uint16_t>(uLeft < ufsize(DOS_READ_BACK_PIECE) ? uLeft : ufsize(DOS_READ_BACK_PIECE));
        uint16_t uRead = 0;
        if (!dosReadStored(iFile, uOffset + uDone, aStored, uPiece, &uRead))
            uRead = 0;
        if (uRead != uPiece || memcmp(aStored, pExpected + uDone, uPiece) != 0) {
            uint16_t uSame = 0;
            while (uSame < uRead && aStored[uSame] == pExpected[uDone + uSame])
                ++uSame;
            *puBad = uOffset + uDone + uSame;
            return false;
        }
        uDone += uPiece;
    }
    return true;
}

// -verify: the last pass made again from the generator state saved at its
// start, block by block in the buffer, and compared with what the storage
// holds, so that no copy of the file is kept. Blocks the pass left out (holes)
// are left out again; past the end of the file's old data only what the file
// now holds is compared, as a full drive may have cut the last writes short.
// The buffer ends with the state the pass ended with. The tally gets the
// result and the first bad offset.
bool verifyLastPass(PurgixContext *context, const uint32_t *puSaved, ufsize uDataEnd)
{
    ufsize uFileEnd = 0;
    if (!dosSeekEnd(context->m_iFile, &uFileEnd))
        return false;
    memcpy(context->m_puBuffer, puSaved, AC_STATE_WORDS * sizeof(uint32_t));
    ufsize uOffset = context->m_uStart;
    ufsize uLength = context->m_uSize;
    DataStretch stretch = { 0, 0 };
    bool bSame = true;
    while (uLength != 0) {
        if (context->m_bStop)
            return false;
        bool bHole = false;
        const ufsize uBlock = nextStep(context, uOffset, uLength, uDataEnd, &stretch, &bHole);
        if (!bHole) {
            ACFill(context->m_puBuffer, context->m_uBufferSize / 4u);
            const ufsize uHeld = uOffset >= uFileEnd ? 0 : (uFileEnd - uOffset < uBlock ? uFileEnd - uOffset : uBlock);
            if (bSame && !storedAs(context->m_iFile, uOffset, reinterpret_cast<const uint8_t *>(context->m_puBuffer), uHeld,
                                   &context->m_tally.uFirstBadOffset))
                bSame = false;
        }
        uLength -= uBlock;
        uOffset += uBlock;
    }
    context->m_tally.uVerify = bSame ? VerifyPassed : VerifyFailed;
    return bSame;
}

// The first failure of the target's work is the one its report names.
void noteFailure(PurgixTally *pTally, uint8_t uFailure, uint32_t uError)
{
    if (pTally->uFailure != FailureNone)
        return;
    pTally->uFailure = uFailure;
    pTally->uError = uError;
}

} // namespace

bool wipeFileWithPseudoRandom(PurgixContext *context)
{
    if (context == nullptr)
        return false;
    bool bCompleted = false;
    const ufsize uTotal = context->m_uSize * context->m_uPasses;
    ufsize uWiped = 0;
    float fProgress = 0.0f;
    int16_t iProgress = 0;
    char szBar[BAR_LENGTH + 1];
    if (context->m_bShowProgress) {
        memset(szBar, ' ', BAR_LENGTH);
        szBar[BAR_LENGTH] = '\0';
    }

    // A full disk may cut a write short; that is success only past the data
    // the file held on entry, which must be overwritten whole.
    ufsize uDataEnd = 0;
    dosSeekEnd(context->m_iFile, &uDataEnd);
    // Once another process may have opened the file, every further block
    // is wasted: what it writes is not overwritten. The file is let go at
    // once, so that it waits no longer.
    bool bHeld = true;
    uint32_t auLastPassState[AC_STATE_WORDS];

    ACSeed(context->m_puBuffer);
    // Counted wider than the pass count, which may be 65535: a 16-bit counter
    // would wrap before passing it.
    PurgixTally *pTally = &context->m_tally;
    pTally->uPassesCompleted = 0;
    // A pass that a write failure cut short leaves part of the range with
    // fewer passes than asked for: the range fails, whatever later passes
    // did.
    bool bEveryPassWhole = true;
    for (uint32_t uPass = 1; bHeld && uPass <= context->m_uPasses; ++uPass) {
        if (uPass == context->m_uPasses)
            memcpy(auLastPassState, context->m_puBuffer, sizeof auLastPassState);
        if (!dosSeekSet(context->m_iFile, context->m_uStart)) {
            noteFailure(pTally, FailureWrite, dosLastError());
            bCompleted = false;
            break;
        }
        ufsize uOffset = context->m_uStart;
        ufsize uLength = context->m_uSize;
        DataStretch stretch = { 0, 0 };
        bool bSeek = false;
        while (uLength != 0) {
            if (context->m_bStop) {
                noteFailure(pTally, FailureStopped, 0);
                bCompleted = false;
                break;
            }
            if (context->m_bShowProgress)
                drawProgress(context, szBar, iProgress, fProgress);
            bool bHole = false;
            const ufsize uDataSize = nextStep(context, uOffset, uLength, uDataEnd, &stretch, &bHole);
            if (!bHole) {
                ACFill(context->m_puBuffer, context->m_uBufferSize / 4u);
                uint16_t uWritten = 0;
                bCompleted = (!bSeek || dosSeekSet(context->m_iFile, uOffset))
                    && dosWrite(context->m_iFile, context->m_puBuffer, static_cast<uint16_t>(uDataSize), &uWritten);
                if (!bCompleted)
                    noteFailure(pTally, FailureWrite, dosLastError());
                pTally->uOverwritten += uWritten;
                bSeek = false;
                if (!dosCommit(context->m_iFile)) {
                    noteFailure(pTally, FailureWrite, dosLastError());
                    bCompleted = false;
                }
                if (bCompleted && uWritten < uDataSize && uOffset + uWritten < uDataEnd) {
                    noteFailure(pTally, FailureDiskFull, 0);
                    bCompleted = false;
                }
                bHeld = dosHeldExclusively(context->m_iFile);
                if (!bHeld) {
                    noteFailure(pTally, FailureTakenOver, 0);
                    bCompleted = false;
                }
                if (!bCompleted)
                    break;
            } else {
                bSeek = true;
            }
            uLength -= uDataSize;
            uOffset += uDataSize;
            if (context->m_bShowProgress) {
                uWiped += uDataSize;
                const double dPercentage = static_cast<double>(uWiped) / static_cast<double>(uTotal) * 100.0;
                fProgress = static_cast<float>(dPercentage);
                iProgress = static_cast<int16_t>(dPercentage * static_cast<double>(0.54f) + 0.5);
            }
        }
        if (context->m_bShowProgress)
            drawProgress(context, szBar, iProgress, fProgress);
        if (uLength == 0 && bCompleted)
            ++pTally->uPassesCompleted;
        else
            bEveryPassWhole = false;
    }
    bCompleted = bCompleted && bEveryPassWhole;
    if (bCompleted && context->m_bVerify) {
        bCompleted = verifyLastPass(context, auLastPassState, uDataEnd);
        if (!bCompleted)
            noteFailure(pTally, context->m_bStop ? FailureStopped : FailureVerify, 0);
    }
    ACSave(context->m_puBuffer);
    if (context->m_bShowProgress)
        clearProgress();
    pTally->uEndedAt = dosMilliseconds();
    return bCompleted;
}

void startTally(PurgixContext *context, ufsize uSize)
{
    memset(&context->m_tally, 0, sizeof context->m_tally);
    context->m_tally.uSize = uSize;
    context->m_tally.uStartedAt = dosMilliseconds();
    context->m_tally.uEndedAt = context->m_tally.uStartedAt;
}

void noteFailure(PurgixContext *context, uint8_t uFailure)
{
    noteFailure(&context->m_tally, uFailure, dosLastError());
}
