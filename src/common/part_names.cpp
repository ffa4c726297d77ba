/*
 * Turns a model number and a zero-based part number into the text shown for that style part, in a
 * long, a short and a code form. Each form has its own set of constant tables and one selector
 * that maps the model to a table; the public functions then pick the entry, and a part beyond the
 * table gives an empty string. The tables of the three forms must keep the same part order for a
 * model, because the same part number indexes all of them. Model 33 has two layouts, chosen by
 * global flags, and model 39 has no table, its names being built from the style name. One further
 * function composes names from the current bank instead of reading a table. Globals such as
 * DestinationModel, CurrentPage and CurrentBank are read at call time, so they must be set before
 * a name is requested.
 */
#include "common/part_names.h"

#include <array>
#include <span>
#include <string_view>

#include "state/converter_state.h"
#include "state/program_state.h"
#include "state/technics_state.h"
#include "state/yamaha_state.h"

namespace qv {

namespace {

using NameTable = std::span<const std::string_view>;

// ---------------------------------------------------------------- long names
// Entries in the order of the model's style layout. Banked layouts (models 2 to 5 and
// the MIDI file layout) hold bank b's ten parts at entries 10 b to 10 b + 9.

constexpr std::array<std::string_view, 8> kTechnics0Long = {
    "Composer 1", "Composer 2", "Composer 3", "Composer 4", "Composer 5", "Composer 6", "Composer 7",
    "Composer 8",
};

// The array size has to match the number of texts: too many fail to compile, but too few compile
// and leave empty names at the end, which then pass the range check.
constexpr std::array<std::string_view, 8> kTechnics0Abbr = {
    "Comp.1", "Comp.2", "Comp.3", "Comp.4", "Comp.5", "Comp.6", "Comp.7", "Comp.8",
};

constexpr std::array<std::string_view, 10> kTechnics1Long = {
    "Composer 1", "Composer 2", "Composer 3", "Composer 4", "Composer 5", "Composer 6", "Comp. 7 (?Intro)",
    "Comp. 8 (?Fill1)", "Comp. 9 (?Fill2)", "Comp. 10 (?Ending)",
};

constexpr std::array<std::string_view, 10> kTechnics1Abbr = {
    "Comp.1", "Comp.2", "Comp.3", "Comp.4", "Comp.5", "Comp.6", "Comp.7", "Comp.8", "Comp.9", "Comp.10",
};

// Memory numbers run on across the banks: entry 12 is the third part of bank B and reads "Memory
// 9". GetTechnicsPartName gets the same number by adding 6 per bank.
constexpr std::array<std::string_view, 20> kTechnics2Long = {
    // bank A
    "Bank A  Memory 1", "Bank A  Memory 2", "Bank A  Memory 3", "Bank A  Memory 4", "Bank A  Memory 5",
    "Bank A  Memory 6", "Bank A  Intro", "Bank A  Fill 1", "Bank A  Fill 2", "Bank A  Ending",
    // bank B
    "Bank B  Memory 7", "Bank B  Memory 8", "Bank B  Memory 9", "Bank B  Memory 10", "Bank B  Memory 11",
    "Bank B  Memory 12", "Bank B  Intro", "Bank B  Fill 1", "Bank B  Fill 2", "Bank B  Ending",
};

constexpr std::array<std::string_view, 20> kTechnics2Abbr = {
    // bank A
    "M A1", "M A2", "M A3", "M A4", "M A5", "M A6", "IN A", "F1 A", "F2 A", "EN A",
    // bank B
    "M B7", "M B8", "M B9", "M B10", "M B11", "M B12", "IN B", "F1 B", "F2 B", "EN B",
};

// Shared by models 3, 4 and 5. The entry is ten times the bank plus the part within the bank, so
// entry 24 is bank C, part 4, "Intro 1".
constexpr std::array<std::string_view, 30> kTechnicsBankedLong = {
    // bank A
    "Bank A  Variation 1", "Bank A  Variation 2", "Bank A  Variation 3", "Bank A  Variation 4",
    "Bank A  Intro 1", "Bank A  Intro 2", "Bank A  Fill 1", "Bank A  Fill 2", "Bank A  Ending 1",
    "Bank A  Ending 2",
    // bank B
    "Bank B  Variation 1", "Bank B  Variation 2", "Bank B  Variation 3", "Bank B  Variation 4",
    "Bank B  Intro 1", "Bank B  Intro 2", "Bank B  Fill 1", "Bank B  Fill 2", "Bank B  Ending 1",
    "Bank B  Ending 2",
    // bank C
    "Bank C  Variation 1", "Bank C  Variation 2", "Bank C  Variation 3", "Bank C  Variation 4",
    "Bank C  Intro 1", "Bank C  Intro 2", "Bank C  Fill 1", "Bank C  Fill 2", "Bank C  Ending 1",
    "Bank C  Ending 2",
};

constexpr std::array<std::string_view, 30> kTechnicsBankedAbbr = {
    // bank A
    "A Vr1", "A Vr2", "A Vr3", "A Vr4", "A In1", "A In2", "A Fi1", "A Fi2", "A En1", "A En2",
    // bank B
    "B Vr1", "B Vr2", "B Vr3", "B Vr4", "B In1", "B In2", "B Fi1", "B Fi2", "B En1", "B En2",
    // bank C
    "C Vr1", "C Vr2", "C Vr3", "C Vr4", "C In1", "C In2", "C Fi1", "C Fi2", "C En1", "C En2",
};

// Even entries are the Basic form and odd entries the Advanced form of the same section. Model 30
// uses this table too while FreestyleNewFormat is off.
constexpr std::array<std::string_view, 12> kRolandLong = {
    "Intro Basic", "Intro Advanced", "Original Basic", "Original Advanced", "Variation Basic",
    "Variation Advanced", "Fill to Original Basic", "Fill to Original Advanced", "Fill to Variation Basic",
    "Fill to Variation Advanced", "Ending Basic", "Ending Advanced",
};

constexpr std::array<std::string_view, 12> kRolandAbbr = {
    "Intro Basic", "Intro Adv", "Orig. Basic", "Orig. Adv", "Vari. Basic", "Vari. Adv", "Fi>Orig. Basic",
    "Fi>Orig. Adv", "Fi>Vari. Basic", "Fi>Vari. Adv", "Ending Basic", "Ending Adv",
};

// The endings come before the fills here, at entries 6 and 7. The table for model 13 has the fills
// at those places, so the two cannot be merged although they hold the same ten texts.
constexpr std::array<std::string_view, 10> kKorgI = {
    "Variation 1", "Variation 2", "Variation 3", "Variation 4", "Intro 1", "Intro 2", "Ending 1", "Ending 2",
    "Fill 1", "Fill 2",
};

constexpr std::array<std::string_view, 10> kKorgPa = {
    "Variation 1", "Variation 2", "Variation 3", "Variation 4", "Intro 1", "Intro 2", "Fill 1", "Fill 2",
    "Ending 1", "Ending 2",
};

// The last three entries name chord types, not sections of a style, yet they are numbered as parts
// like the others.
constexpr std::array<std::string_view, 6> kGemWs = {
    "Intro", "Fill", "Ending", "Major", "Minor", "7th",
};

constexpr std::array<std::string_view, 6> kGmWx = {
    "Basic", "Basic Variation", "Intro", "Fill", "Fill Variation", "Ending",
};

// Four sections of four parts each, so the section is the part divided by 4 and the number within
// it is the remainder plus 1: part 9 gives section 2, number 2, "Fill 2".
constexpr std::array<std::string_view, 16> kGmWk = {
    "Variation 1", "Variation 2", "Variation 3", "Variation 4", "Intro 1", "Intro 2", "Intro 3", "Intro 4",
    "Fill 1", "Fill 2", "Fill 3", "Fill 4", "Ending 1", "Ending 2", "Ending 3", "Ending 4",
};

constexpr std::array<std::string_view, 8> kWersiPegasus = {
    "Main", "Main Variation", "Fill 1", "Fill 2", "Intro 1", "Intro 2", "Ending 1", "Ending 2",
};

// Both intros carry the same text, and so do both endings. A name from this table therefore does
// not identify its part; keep the part number for that.
constexpr std::array<std::string_view, 8> kWersiPegasus2 = {
    "Main", "Main Variation", "Fill 1", "Fill 2", "Intro", "Intro", "Ending", "Ending",
};

constexpr std::array<std::string_view, 10> kWersiOas = {
    "Main 1", "Main 2", "Main 3", "Main 4", "Fill 1", "Fill 2", "Intro 1", "Intro 2", "Ending 1", "Ending 2",
};

constexpr std::array<std::string_view, 9> kSoltonMs5 = {
    "Common/Arr. A", "Arrangement B", "Arrangement C", "Arrangement D", "Intro", "Fill 1", "Fill 2", "Fill 3",
    "Ending",
};

constexpr std::array<std::string_view, 11> kSoltonMs50 = {
    "Arrangement A", "Arrangement B", "Arrangement C", "Arrangement D", "Intro 1", "Intro 2", "Fill 1",
    "Fill 2", "Fill 3", "Ending 1", "Ending 2",
};

constexpr std::array<std::string_view, 14> kKetronX = {
    "Arrangement A", "Arrangement B", "Arrangement C", "Arrangement D", "Intro 1", "Intro 2", "Intro 3",
    "Fill 1", "Fill 2", "Fill 3", "Break", "Ending 1", "Ending 2", "Ending 3",
};

// Same as the table for models 25 and 27 except for "To End" at entry 11, which moves the endings
// from entries 11 to 13 up to 12 to 14.
constexpr std::array<std::string_view, 15> kKetronSd1 = {
    "Arrangement A", "Arrangement B", "Arrangement C", "Arrangement D", "Intro 1", "Intro 2", "Intro 3",
    "Fill 1", "Fill 2", "Fill 3", "Break", "To End", "Ending 1", "Ending 2", "Ending 3",
};

// The texts leave out the bank, so entries 3 and 13 both read "Variation 4". Code that has to tell
// the banks apart must work from the part number.
constexpr std::array<std::string_view, 30> kMidiFile = {
    // bank 1
    "Variation 1", "Variation 2", "Variation 3", "Variation 4", "Intro 1", "Intro 2", "Fill 1", "Fill 2",
    "Ending 1", "Ending 2",
    // bank 2
    "Variation 1", "Variation 2", "Variation 3", "Variation 4", "Intro 1", "Intro 2", "Fill 1", "Fill 2",
    "Ending 1", "Ending 2",
    // bank 3
    "Variation 1", "Variation 2", "Variation 3", "Variation 4", "Intro 1", "Intro 2", "Fill 1", "Fill 2",
    "Ending 1", "Ending 2",
};

// Each section takes two entries, the plain one at the even place and the one with Arr2 after it.
constexpr std::array<std::string_view, 12> kVelomarchetta = {
    "Intro", "Intro +Arr2", "Original", "Original +Arr2", "Variation", "Variation +Arr2", "Fill 1",
    "Fill 1 + Arr2", "Fill 2", "Fill 2 +Arr2", "Ending", "Ending +Arr2",
};

// The order differs from the twelve-part table that model 30 otherwise uses: the intro is entry 4
// here and entry 0 there. A part number is therefore meaningful only together with the state of
// FreestyleNewFormat.
constexpr std::array<std::string_view, 6> kFreestyleSixPart = {
    "Original", "Variation", "Fill to Original", "Fill to Variation", "Intro", "Ending",
};

constexpr std::array<std::string_view, 8> kStyletrax = {
    "Intro", "Vari 1", "Vari 2", "Vari 3", "Vari 4", "(Fill 1)", "Fill 2", "Ending",
};

constexpr std::array<std::string_view, 16> kCubase = {
    "Part Block 1", "Part Block 2", "Part Block 3", "Part Block 4", "Part Block 5", "Part Block 6",
    "Part Block 7", "Part Block 8", "Part Block 9", "Part Block 10", "Part Block 11", "Part Block 12",
    "Part Block 13", "Part Block 14", "Part Block 15", "Part Block 16",
};

// Layout with four main variations. It is not the ten-part layout with additions at the end: part
// 4 is "Intro A" here but "Fill In AA" there, so the wrong choice of table yields a believable but
// wrong name instead of an empty one.
constexpr std::array<std::string_view, 15> kSff4Variations = {
    "Main A", "Main B", "Main C", "Main D", "Intro A", "Intro B", "Intro C", "Fill In AA", "Fill In BB",
    "Fill In CC", "Fill In DD", "Fill In BA (Brk)", "Ending A", "Ending B", "Ending C",
};

constexpr std::array<std::string_view, 10> kSff2Variations = {
    "Main A", "Main B", "Intro A", "Intro B", "Fill In AA", "Fill In AB", "Fill In BA", "Fill In BB",
    "Ending A", "Ending B",
};

// Six variations at entries 0 to 5 and six fills at 7 to 12, with the intro between them: fill 3
// is entry 9.
constexpr std::array<std::string_view, 14> kKawaiZ1000 = {
    "Variation 1", "Variation 2", "Variation 3", "Variation 4", "Variation 5", "Variation 6", "Intro",
    "Fill 1", "Fill 2", "Fill 3", "Fill 4", "Fill 5", "Fill 6", "Ending",
};

constexpr std::array<std::string_view, 12> kKawaiCp = {
    "Variation 1", "Variation 2", "Variation 3", "Variation 4", "Intro 1", "Intro 2", "Fill 1", "Fill 2",
    "Fill 3", "Fill 4", "Ending 1", "Ending 2",
};

// ---------------------------------------------------------------- short names

constexpr std::array<std::string_view, 8> kShortTechnics0 = {
    "Comp.1", "Comp.2", "Comp.3", "Comp.4", "Comp.5", "Comp.6", "Comp.7", "Comp.8",
};

constexpr std::array<std::string_view, 10> kShortTechnics1 = {
    "Comp.1", "Comp.2", "Comp.3", "Comp.4", "Comp.5", "Comp.6", "Comp.7", "Comp.8", "Comp.9", "Comp.10",
};

// Bank B starts again at 1 in this form, whereas the long names count on: entry 10 is "Mem B1"
// here and "Bank B  Memory 7" there.
constexpr std::array<std::string_view, 20> kShortTechnics2 = {
    // bank A
    "Mem A1", "Mem A2", "Mem A3", "Mem A4", "Mem A5", "Mem A6", "Intro A", "Fill1 A", "Fill2 A", "Ending A",
    // bank B
    "Mem B1", "Mem B2", "Mem B3", "Mem B4", "Mem B5", "Mem B6", "Intro B", "Fill1 B", "Fill2 B", "Ending B",
};

constexpr std::array<std::string_view, 30> kShortTechnicsBanked = {
    // bank A
    "A Var.1", "A Var.2", "A Var.3", "A Var.4", "A Intro1", "A Intro2", "A Fi1l1", "A Fill2", "A End.1",
    "A End.2",
    // bank B
    "B VBr.1", "B VBr.2", "B VBr.3", "B VBr.4", "B Intro1", "B Intro2", "B Fi1l1", "B Fill2", "B End.1",
    "B End.2",
    // bank C
    "C VCr.1", "C VCr.2", "C VCr.3", "C VCr.4", "C Intro1", "C Intro2", "C Fi1l1", "C Fill2", "C End.1",
    "C End.2",
};

constexpr std::array<std::string_view, 12> kShortRoland = {
    "IntroBsc", "IntroAdv", "Orig.Bsc", "Orig.Adv", "Var.Bsc", "Var.Adv", "FitOriBsc", "FitOriAdv",
    "FitoVarBsc", "FitVarAdv", "End.Bsc", "End.Adv",
};

// Endings precede fills, as in the long table for models 11 and 12.
constexpr std::array<std::string_view, 10> kShortKorgI = {
    "Vari 1", "Vari 2", "Vari 3", "Vari 4", "Intro 1", "Intro 2", "End. 1", "End. 2", "Fill 1", "Fill 2",
};

constexpr std::array<std::string_view, 10> kShortKorgPa = {
    "Vari 1", "Vari 2", "Vari 3", "Vari 4", "Intro 1", "Intro 2", "Fill 1", "Fill 2", "End. 1", "End. 2",
};

constexpr std::array<std::string_view, 6> kShortGemWs = {
    "Intro", "Fill", "Ending", "Major", "Minor", "7th",
};

constexpr std::array<std::string_view, 6> kShortGmWx = {
    "Basic", "Basic Var.", "Intro", "Fill", "Fill Var.", "Ending",
};

constexpr std::array<std::string_view, 16> kShortGmWk = {
    "Vari 1", "Vari 2", "Vari 3", "Vari 4", "Intro 1", "Intro 2", "Intro 3", "Intro 4", "Fill 1", "Fill 2",
    "Fill 3", "Fill 4", "End. 1", "End. 2", "End. 3", "End. 4",
};

// Serves models 20 and 21 alike, so the short names of model 21 number the intros and endings
// although its long names do not.
constexpr std::array<std::string_view, 8> kShortWersiPegasus = {
    "Main", "Main Var.", "Fill 1", "Fill 2", "Intro 1", "Intro 2", "End. 1", "End. 2",
};

constexpr std::array<std::string_view, 10> kShortWersiOas = {
    "Main 1", "Main 2", "Main 3", "Main 4", "Fill 1", "Fill 2", "Intro 1", "Intro 2", "End. 1", "End. 2",
};

constexpr std::array<std::string_view, 9> kShortSoltonMs5 = {
    "Com/Ar.A", "Arr. B", "Arr. C", "Arr. D", "Intro", "Fill 1", "Fill 2", "Fill 3", "Ending",
};

constexpr std::array<std::string_view, 11> kShortSoltonMs50 = {
    "Arr. A", "Arr. B", "Arr. C", "Arr. D", "Intro 1", "Intro 2", "Fill 1", "Fill 2", "Fill 3", "End. 1",
    "End. 2",
};

constexpr std::array<std::string_view, 14> kShortKetronX = {
    "Arr. A", "Arr. B", "Arr. C", "Arr. D", "Intro 1", "Intro 2", "Intro 3", "Fill 1", "Fill 2", "Fill 3",
    "Break", "End. 1", "End. 2", "End. 3",
};

constexpr std::array<std::string_view, 15> kShortKetronSd1 = {
    "Arr. A", "Arr. B", "Arr. C", "Arr. D", "Intro 1", "Intro 2", "Intro 3", "Fill 1", "Fill 2", "Fill 3",
    "Break", "To End", "End. 1", "End. 2", "End. 3",
};

constexpr std::array<std::string_view, 12> kShortVelomarchetta = {
    "Intro", "Int+Arr2", "Original", "Orig+Arr2", "Variation", "Vari+Arr2", "Fill 1", "Fil1+Arr2", "Fill 2",
    "Fil2+Arr2", "Ending", "End+Arr2",
};

// Has to follow the order of the six-part long table, with the intro at entry 4; the selector
// switches both on the same flag.
constexpr std::array<std::string_view, 6> kShortFreestyleSixPart = {
    "Original", "Variation", "FilltoOri", "FilltoVari", "Intro", "Ending",
};

constexpr std::array<std::string_view, 8> kShortStyletrax = {
    "Intro", "Vari 1", "Vari 2", "Vari 3", "Vari 4", "(Fill 1)", "Fill 2", "Ending",
};

constexpr std::array<std::string_view, 16> kShortCubase = {
    "Part 1", "Part 2", "Part 3", "Part 4", "Part 5", "Part 6", "Part 7", "Part 8", "Part 9", "Part 10",
    "Part 11", "Part 12", "Part 13", "Part 14", "Part 15", "Part 16",
};

// Fifteen-part layout for model 33; its entries line up one for one with the long names for four
// main variations.
constexpr std::array<std::string_view, 15> kShortSff4Variations = {
    "Main A", "Main B", "Main C", "Main D", "Intro A", "Intro B", "Intro C", "Fill AA", "Fill BB", "Fill CC",
    "Fill DD", "Fill BA", "End. A", "End. B", "End. C",
};

constexpr std::array<std::string_view, 10> kShortSff2Variations = {
    "Main A", "Main B", "Intro A", "Intro B", "FillInAA", "FillInAB", "FillInBA", "FillInBB", "Ending A",
    "Ending B",
};

constexpr std::array<std::string_view, 14> kShortKawaiZ1000 = {
    "Var 1", "Var 2", "Var 3", "Var 4", "Var 5", "Var 6", "Intro", "Fill 1", "Fill 2", "Fill 3", "Fill 4",
    "Fill 5", "Fill 6", "Ending",
};

constexpr std::array<std::string_view, 12> kShortKawaiCp = {
    "Var 1", "Var 2", "Var 3", "Var 4", "Intro 1", "Intro 2", "Fill 1", "Fill 2", "Fill 3", "Fill 4",
    "End. 1", "End. 2",
};

// ---------------------------------------------------------------- part codes

constexpr std::array<std::string_view, 8> kCodeTechnics0 = {
    "Cmp1", "Cmp2", "Cmp3", "Cmp4", "Cmp5", "Cmp6", "Cmp7", "Cmp8",
};

constexpr std::array<std::string_view, 10> kCodeTechnics1 = {
    "Cmp1", "Cmp2", "Cmp3", "Cmp4", "Cmp5", "Cmp6", "Cmp7", "Cmp8", "Cmp9", "Cmp10",
};

constexpr std::array<std::string_view, 20> kCodeTechnics2 = {
    // bank A
    "MA1", "MA2", "MA3", "MA4", "MA5", "MA6", "InA", "F1A", "F2A", "EnA",
    // bank B
    "MB1", "MB2", "MB3", "MB4", "MB5", "MB6", "InB", "F1 B", "F2B", "EnB",
};

constexpr std::array<std::string_view, 30> kCodeTechnicsBanked = {
    // bank A
    "AVr1", "AVr2", "AVr3", "AVr4", "AIn1", "AIn2", "AFi1", "AFi2", "AEn1", "AEn2",
    // bank B
    "BVr1", "BVr2", "BVr3", "BVr4", "BIn1", "BIn2", "BFi1", "BFi2", "BEn1", "BEn2",
    // bank C
    "CVr1", "CVr2", "CVr3", "CVr4", "CIn1", "CIn2", "CFi1", "CFi2", "CEn1", "CEn2",
};

// The last letter tells the two forms of a section apart: B for Basic and A for Advanced, so
// "FiVA" is entry 9, the advanced fill to the variation.
constexpr std::array<std::string_view, 12> kCodeRoland = {
    "IntB", "IntA", "OriB", "OriA", "VarB", "VarA", "FiOB", "FiOA", "FiVB", "FiVA", "EndB", "EndA",
};

constexpr std::array<std::string_view, 10> kCodeKorgI = {
    "Var1", "Var2", "Var3", "Var4", "Int1", "Int2", "End1", "End2", "Fil1", "Fil2",
};

constexpr std::array<std::string_view, 10> kCodeKorgPa = {
    "Var1", "Var2", "Var3", "Var4", "Int1", "Int2", "Fil1", "Fil2", "End1", "End2",
};

constexpr std::array<std::string_view, 6> kCodeGemWs = {
    "Int", "Fil", "End", "Maj", "Min", "7th",
};

constexpr std::array<std::string_view, 6> kCodeGmWx = {
    "Basc", "BscV", "Int", "Fill", "FilV", "End",
};

constexpr std::array<std::string_view, 16> kCodeGmWk = {
    "Var1", "Var2", "Var3", "Var4", "Int1", "Int2", "Int3", "Int4", "Fil1", "Fil2", "Fil3", "Fil4", "End1",
    "End2", "End3", "End4",
};

constexpr std::array<std::string_view, 8> kCodeWersiPegasus = {
    "Main", "MaVr", "Fil1", "Fil2", "Int1", "Int2", "End1", "End2",
};

// The codes say "Vr" where the long and short names of the same parts say "Main".
constexpr std::array<std::string_view, 10> kCodeWersiOas = {
    "Vr1", "Vr2", "Vr3", "Vr4", "Fi1", "Fi2", "In1", "In2", "En1", "En2",
};

constexpr std::array<std::string_view, 9> kCodeSoltonMs5 = {
    "ArA", "ArB", "ArC", "ArD", "Int", "Fi1", "Fi2", "Fi3", "End",
};

constexpr std::array<std::string_view, 11> kCodeSoltonMs50 = {
    "ArA", "ArB", "ArC", "ArD", "In1", "In2", "Fi1", "Fi2", "Fi3", "En1", "En2",
};

constexpr std::array<std::string_view, 14> kCodeKetronX = {
    "ArA", "ArB", "ArC", "ArD", "In1", "In2", "In3", "Fi1", "Fi2", "Fi3", "Brk", "En1", "En2", "En3",
};

constexpr std::array<std::string_view, 15> kCodeKetronSd1 = {
    "ArA", "ArB", "ArC", "ArD", "In1", "In2", "In3", "Fi1", "Fi2", "Fi3", "Brk", "ToE", "En1", "En2", "En3",
};

// Code counterpart of the fifteen-part layout; entry 11, "FBA", is the fill named "Fill In BA
// (Brk)" in the long table.
constexpr std::array<std::string_view, 15> kCodeSff4Variations = {
    "MaA", "MaB", "MaC", "MaD", "InA", "InB", "InC", "FAA", "FBB", "FCC", "FDD", "FBA", "EnA", "EnB", "EnC",
};

constexpr std::array<std::string_view, 10> kCodeSff2Variations = {
    "MaA", "MaB", "InA", "InB", "FAA", "FAB", "FBA", "FBB", "EnA", "EnB",
};

constexpr std::array<std::string_view, 14> kCodeKawaiZ1000 = {
    "Vr1", "Vr2", "Vr3", "Vr4", "Vr5", "Vr6", "Int", "Fi1", "Fi2", "Fi3", "Fi4", "Fi5", "Fi6", "End",
};

constexpr std::array<std::string_view, 12> kCodeKawaiCp = {
    "Vr1", "Vr2", "Vr3", "Vr4", "In1", "In2", "Fi1", "Fi2", "Fi3", "Fi4", "En1", "En2",
};

// The range check keeps an unknown model number from reading past ModelNames. The empty view it
// returns matches none of the words searched for, so such a model gets no special wording.
std::string_view ModelNameOf(std::uint8_t model) {
    return model < ModelNames.size() ? std::string_view(ModelNames[model]) : std::string_view();
}

// An empty text never contains a non-empty word. The comparison is case-sensitive, so the words
// passed in must be spelled as in ModelNames.
bool Contains(std::string_view text, std::string_view word) {
    return text.find(word) != std::string_view::npos;
}

// The SFF layout in question has four main variations: the source read last has them,
// or the model is the destination and the style in memory has them.
bool SffUsesFourVariations(std::uint8_t model) {
    // SourceHas4Variations decides alone when it is set, whatever the model or the destination
    // flag. Otherwise only the destination model can get the larger layout.
    return SourceHas4Variations || (model == DestinationModel && DestHas4Variations);
}

// Picks the long table of a model; the flag for abbreviations changes the choice for models 0 to
// 10 only. The returned span owns nothing, so a table has to be static data like those above and
// never a local array.
NameTable LongNameTable(std::uint8_t model, bool abbreviated) {
    switch (model) {
    case 0: return abbreviated ? NameTable(kTechnics0Abbr) : NameTable(kTechnics0Long);
    case 1: return abbreviated ? NameTable(kTechnics1Abbr) : NameTable(kTechnics1Long);
    case 2: return abbreviated ? NameTable(kTechnics2Abbr) : NameTable(kTechnics2Long);
    case 3: case 4: case 5:
        return abbreviated ? NameTable(kTechnicsBankedAbbr) : NameTable(kTechnicsBankedLong);
    // A small screen forces the abbreviated names for these models even if the caller asked for
    // the long ones. Model 30 shares the long table but not this rule.
    case 6: case 7: case 8: case 9: case 10:
        return abbreviated || SmallScreen != kFalse ? NameTable(kRolandAbbr) : NameTable(kRolandLong);
    case 11: case 12: return kKorgI;
    case 13: return kKorgPa;
    case 14: return kGemWs;
    case 15: return kGmWx;
    case 16: case 17: case 18: case 19: return kGmWk;
    case 20: return kWersiPegasus;
    case 21: return kWersiPegasus2;
    case 22: return kWersiOas;
    case 23: return kSoltonMs5;
    case 24: return kSoltonMs50;
    case 25: case 27: return kKetronX;
    case 26: return kKetronSd1;
    case 28: return kMidiFile;
    case 29: return kVelomarchetta;
    // The two arrays have different sizes and thus different types, so each is wrapped in
    // NameTable to give the conditional one common type.
    case 30: return FreestyleNewFormat ? NameTable(kFreestyleSixPart) : NameTable(kRolandLong);
    case 31: return kStyletrax;
    case 32: return kCubase;
    case 33: return SffUsesFourVariations(model) ? NameTable(kSff4Variations) : NameTable(kSff2Variations);
    case 37: return kKawaiZ1000;
    case 38: return kKawaiCp;
    default: return {};   // 34 to 36 and everything above 38 (39 is answered before)
    }
}

// Picks the short table. Models 20 and 21 share one here, although their long tables differ. Model
// 28 has long names but no short ones, so it ends in the default and yields an empty string for
// every part.
NameTable ShortNameTable(std::uint8_t model) {
    switch (model) {
    case 0: return kShortTechnics0;
    case 1: return kShortTechnics1;
    case 2: return kShortTechnics2;
    case 3: case 4: case 5: return kShortTechnicsBanked;
    case 6: case 7: case 8: case 9: case 10: return kShortRoland;
    case 11: case 12: return kShortKorgI;
    case 13: return kShortKorgPa;
    case 14: return kShortGemWs;
    case 15: return kShortGmWx;
    case 16: case 17: case 18: case 19: return kShortGmWk;
    case 20: case 21: return kShortWersiPegasus;
    case 22: return kShortWersiOas;
    case 23: return kShortSoltonMs5;
    case 24: return kShortSoltonMs50;
    case 25: case 27: return kShortKetronX;
    case 26: return kShortKetronSd1;
    case 29: return kShortVelomarchetta;
    case 30: return FreestyleNewFormat ? NameTable(kShortFreestyleSixPart) : NameTable(kShortRoland);
    case 31: return kShortStyletrax;
    case 32: return kShortCubase;
    case 33:
        // Uses the same test as the long names, so for a given model and state both forms describe
        // the same layout.
        return SffUsesFourVariations(model) ? NameTable(kShortSff4Variations)
                                            : NameTable(kShortSff2Variations);
    case 37: return kShortKawaiZ1000;
    case 38: return kShortKawaiCp;
    default: return {};   // 28, 34 to 36, 39 and above
    }
}

// Picks the code table. Models 28 to 32 have long names but no codes, so callers have to expect an
// empty result for them.
NameTable CodeTable(std::uint8_t model) {
    switch (model) {
    case 0: return kCodeTechnics0;
    case 1: return kCodeTechnics1;
    case 2: return kCodeTechnics2;
    case 3: case 4: case 5: return kCodeTechnicsBanked;
    case 6: case 7: case 8: case 9: case 10: return kCodeRoland;
    case 11: case 12: return kCodeKorgI;
    case 13: return kCodeKorgPa;
    case 14: return kCodeGemWs;
    case 15: return kCodeGmWx;
    case 16: case 17: case 18: case 19: return kCodeGmWk;
    case 20: case 21: return kCodeWersiPegasus;
    case 22: return kCodeWersiOas;
    case 23: return kCodeSoltonMs5;
    case 24: return kCodeSoltonMs50;
    case 25: case 27: return kCodeKetronX;
    case 26: return kCodeKetronSd1;
    // Only the destination flag counts here, unlike in the long and short selectors. Part 4 is
    // "InA" when the flag is set and "FAA" when it is not, whatever the source contained.
    case 33: return DestHas4Variations ? NameTable(kCodeSff4Variations) : NameTable(kCodeSff2Variations);
    case 37: return kCodeKawaiZ1000;
    case 38: return kCodeKawaiCp;
    default: return {};   // 28 to 32, 34 to 36, 39 and above
    }
}

// An empty table has size 0, so the one comparison covers both a model without a table and a part
// number that is too high. The text is copied, so the caller owns the result.
std::string EntryOf(NameTable table, std::uint8_t part) {
    return part < table.size() ? std::string(table[part]) : std::string();
}

}  // namespace

// Settles model 39 first, then the table and the range check, then the special wordings, and falls
// back to the plain table entry. The special wordings come after the range check, so they can
// replace an existing name but never create one for a part the model lacks.
std::string GetPartName(std::uint8_t model, std::uint8_t part, bool abbreviated) {
    // There is no upper limit on the part here. The sum is computed as an int, so part 0 gives the
    // style name followed by 1, and even part 255 gives 256 without wrapping round.
    if (model == 39) return StyleName + " " + std::to_string(part + 1);

    const NameTable table = LongNameTable(model, abbreviated);
    if (part >= table.size()) return {};

    // The style editor shows the Solton and Ketron arrangements in short form.
    const std::string_view modelName = ModelNameOf(model);
    // The long tables for models 23 to 27 have no abbreviated version, so the shorter wording is
    // supplied here. It covers parts 0 to 3; higher parts leave the switch and take the table
    // text. The test goes by the model's name, so changing a name in ModelNames can switch this
    // wording on or off.
    if ((Contains(modelName, "Solton") || Contains(modelName, "Ketron")) && CurrentPage == 4 && abbreviated) {
        switch (part) {
        case 0: return model == 23 ? "Arr. A /Com." : "Arrange A";
        case 1: return "Arrange B";
        case 2: return "Arrange C";
        case 3: return "Arrange D";
        default: break;
        }
    }
    // Replaces "Main Variation" on every page, unlike the arrangement names above, which depend on
    // CurrentPage.
    if (Contains(modelName, "Pegasus") && abbreviated && part == 1) return "Main Var.";

    // The index needs no further check, because a part outside the table has already returned.
    return std::string(table[part]);
}

// For model 33 this bypasses the source flag that GetPartName takes into account. With a
// four-variation source and a destination without them, part 4 is "Intro A" from GetPartName but
// "Fill In AA" here. In that case the abbreviated flag has no effect; other models are passed
// straight on.
std::string GetDestinationPartName(std::uint8_t model, std::uint8_t part, bool abbreviated) {
    if (model == 33) return EntryOf(DestHas4Variations ? NameTable(kSff4Variations) : NameTable(kSff2Variations), part);
    return GetPartName(model, part, abbreviated);
}

// Here the part is a position within the current bank, 0 to 9, whereas the table lookups count
// across all banks. With model 2, part 3 and bank 1 this gives "Memory 10"; GetPartNameShort needs
// part 13 for the same place. Models other than 1 to 5 yield an empty string.
std::string GetTechnicsPartName(std::uint8_t model, std::uint8_t part) {
    if (part > 9) return {};
    // Taken as a zero-based bank number and not checked against the model's number of banks.
    const int bank = CurrentBank;
    // 65 is the code of "A", so bank 2 becomes 67, "C". The mask keeps the sum within one byte.
    const std::string bankLetter(1, static_cast<char>((65 + bank) & 0xFF));
    const std::string number = std::to_string(part + 1);
    switch (model) {
    // This model's names ignore the bank. The fills are parts 7 and 8, and subtracting 6 numbers
    // them 1 and 2: part 8 reads "Cp. 9 (Fill 2)".
    case 1:
        if (part <= 5) return "Composer " + number;
        if (part == 6) return "Cp. 7 (Intro)";
        if (part <= 8) return "Cp. " + number + " (Fill " + std::to_string(part - 6) + ")";
        return "Cp. 10 (End)";
    case 2:
        // Six memories per bank: part 0 of bank 1 is 0 + 1 + 6, "Memory 7".
        if (part <= 5) return "Memory " + std::to_string(part + 1 + 6 * bank);
        if (part == 6) return "Intro (" + bankLetter + ")";
        if (part <= 8) return "Fill " + std::to_string(part - 6) + " (" + bankLetter + ")";
        return "Ending (" + bankLetter + ")";
    // Each subtraction makes a section count from 1 again: part 5 is intro 2, part 7 is fill 2 and
    // part 9 is ending 2. With bank 2, part 5 gives "C Intro 2".
    case 3: case 4: case 5:
        if (part <= 3) return bankLetter + " Vari " + number;
        if (part <= 5) return bankLetter + " Intro " + std::to_string(part - 3);
        if (part <= 7) return bankLetter + " Fill " + std::to_string(part - 5);
        return bankLetter + " Ending " + std::to_string(part - 7);
    default:
        return {};
    }
}

// An empty result can mean that the model has no short names or that the part is out of range; the
// caller cannot tell which.
std::string GetPartNameShort(std::uint8_t model, std::uint8_t part) {
    return EntryOf(ShortNameTable(model), part);
}

// For model 33 the code follows the destination layout, while GetPartNameShort may follow the
// source, so the two can name different sections for one part number.
std::string GetPartNameCode(std::uint8_t model, std::uint8_t part) {
    return EntryOf(CodeTable(model), part);
}

}  // namespace qv
