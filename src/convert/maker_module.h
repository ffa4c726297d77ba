// The one door from the conversion engine to the keyboard makers. Each maker's module
// (Technics, Roland, Korg, GEM/Generalmusic, Wersi, Solton/Ketron, Yamaha, Kawai)
// derives from MakerModule and registers itself; the engine finds it by model number
// with MakerFor(model). A maker without a registered module answers through the default
// module: every step reports "not available" (false or no value) and changes nothing.
//
// Models and makers (MakerOf):
//   0-5 Technics   6-10 Roland   11-13 Korg   14-19 GEM and Generalmusic   20-22 Wersi
//   23-27 Solton and Ketron   33-36 Yamaha   37-38 Kawai   28-32, 39: none
// The Wersi Open Art System (22) is read by the Yamaha module's source converters
// (SourceConverterMakerOf); its destination converters are the Wersi module's.
//
// The makers' procedures and the methods that carry them (a method serves every model of
// its maker; the model argument tells which):
//
//   LoadStyle(model)                 LoadTechnicsFiles, LoadRolandStyle, LoadKorgStyleBank,
//                                    LoadGemStyle, LoadWersiStyle, LoadSoltonStyle,
//                                    LoadYamahaStyle, LoadKawaiStyle. With TemplateLoad
//                                    true they load the model's empty template.
//   SaveStyle(model, extension)      SaveTechnicsFiles, SaveRolandStyle(extension),
//                                    SaveKorgStyleBank, SaveGemStyle, SaveWersiStyle,
//                                    SaveSoltonStyle, SaveYamahaStyle, SaveKawaiStyle
//   SortTracks(flag, model, first, last)
//                                    SortTechnicsTracks(flag, model), SortRolandTracks,
//                                    SortKorgTracks, SortWersiTracks, SortYamahaTracks
//                                    (flag, model); SortSoltonTracks(flag, model, first,
//                                    last); SortGemTracks(flag), SortKawaiTracks(flag)
//   ImportStyle(model, path)         each maker's reader of a source file into the import
//                                    buffer (ImpEvents, ImpHeaders)
//   MapSourceDrumsToGs(model, ...)   MapTechnicsDrumsToGs, MapRolandDrumsToGs,
//                                    MapI3DrumsToGs (11), MapKorgDrumsToGs (12, 13),
//                                    MapWsDrumsToGs (14), MapWxDrumsToGs (15, track again),
//                                    MapWkDrumsToGs (16-19, track again), MapWersiDrumsToGs,
//                                    MapYamahaDrumsToGs (22, 33), MapMs5DrumsToGs (23),
//                                    MapMs50DrumsToGs (24), MapKetronDrumsToGs (25-27),
//                                    MapKawaiDrumsToGs
//   MapSourceSoundsToGs(model, ...)  MapTechnicsSoundsToGs, MapRolandSoundsToGs,
//                                    MapKorgSoundsToGs, MapWsSoundsToGs, MapWxSoundsToGs,
//                                    MapWkSoundsToGs, MapWersiSoundsToGs, MapYamahaSoundsToGs,
//                                    MapMs5SoundsToGs, MapMs50SoundsToGs, MapKetronSoundsToGs,
//                                    MapKawaiSoundsToGs
//   MapGsDrumsToDestination(model, ...)
//                                    MapGmDrumTrackToTechnics, ...ToKorg, ...ToGem,
//                                    ...ToWersi, ...ToMs50 (24), ...ToKetron (25-27),
//                                    ...ToYamaha, ...ToKawai
//   MapGsSoundsToDestination(model, ..., destinationPart, midiFile, applyMap)
//                                    MapGmSoundTrackToTechnics, ...ToKorg(p), ...ToGem,
//                                    ...ToWersi, ...ToMs50, ...ToKetron, ...ToYamaha(p, MIDI),
//                                    ...ToKawai(p, MIDI)
//   AfterPartCopied(model, stylePart, midiFile)
//                                    WriteKnComposerParts (Technics)
//   FinishConversion(context)        the maker's finishing branch after a conversion:
//                                    AdaptKnPartNotes and WriteKnStyleName; the Roland track
//                                    steps (SetRolandTrackExpression, FixRolandBassPrograms,
//                                    AdjustRolandProgramBanks) and CopyRolandPart;
//                                    AdaptCasmAfterConversion, CheckSffActiveTracks,
//                                    CheckSffChannels; FitTracksToMs50, MapSoltonTrackSounds,
//                                    FinishSoltonConversion; FillWersiChordPatterns
//   FindSoundIndex(model, code, options)
//                                    FindTechnicsSoundIndex, FindRolandSoundIndex,
//                                    FindKorgSoundIndex, FindGemSoundIndex,
//                                    FindOasSoundIndex(key, mode), FindSoltonSoundIndex,
//                                    FindYamahaSoundIndex, FindKawaiSoundIndex(code, A, B)
//   TranslateSound(model, sound, source, destination, kit)
//                                    TranslateTechnicsSound
//   TranslateKit(model, kit, source, destination)
//                                    MapTechnicsKit
//   ApplyCasmToPlayPart(...), TranslatePsrSound(...)
//                                    the Yamaha module's steps of the track renderer
//   ShowMemInfo(model)               ShowTechnicsMemInfo, ShowRolandMemInfo,
//                                    ShowYamahaMemInfo, ShowKawaiMemInfo
//
// Helpers that only code already inside one maker calls (GetRolandDefaultPan,
// GetRolandTrackLength, GetWersiTrackSlot, MapWersiSoundToGm, MapKawaiGm2ToGs,
// ArrangeSffPartTracks, MoveWersiTrackToFreeSlot, SetSffPartLayout, ...) stay in the
// maker's own header.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/buffers.h"

namespace qv {

enum class MakerId : std::uint8_t { None, Technics, Roland, Korg, Gem, Wersi, Solton, Yamaha, Kawai };

// The maker that owns the model (table above); None for 28-32, 39 and anything past 38.
MakerId MakerOf(std::uint8_t model);

// How the track converters of a model are reached: the maker whose converters serve it and
// how many tracks of a chord group, from track 0, go to the drum converter (the others go
// to the sound converter). Maker None: the model's tracks are not converted.
struct TrackConverterRoute {
    MakerId maker = MakerId::None;
    std::uint8_t drumTracks = 0;
    bool operator==(const TrackConverterRoute&) const = default;
};
// Reading a source: 0-5 Technics, 6-10 Roland, 14-19 GEM (one drum track); 11-13 Korg,
// 20-21 Wersi, 22 and 33 Yamaha (the Open Art System is read by the Yamaha converters),
// 26-27 Ketron, 37-38 Kawai (two); 23-25 Solton and Ketron X1 (one); others none.
TrackConverterRoute SourceConverterRoute(std::uint8_t model);
// Writing a destination: 1-5 Technics, 16-19 GEM, 24 Solton (one drum track); 11-13 Korg,
// 20-22 Wersi, 25-27 Ketron, 33 Yamaha, 37-38 Kawai (two). Roland destinations get their
// numbering in the finishing steps; the others get no conversion.
TrackConverterRoute DestinationConverterRoute(std::uint8_t model);
// The maker of SourceConverterRoute.
MakerId SourceConverterMakerOf(std::uint8_t model);

// One track of a buffer: part, chord group and track within the chord group.
struct TrackAddress {
    std::uint8_t part = 0;
    std::uint8_t chordGroup = 0;
    std::uint8_t track = 0;
};

// The pan, reverb and chorus a maker gives a new track (Roland: by the track within its chord
// group and its program).
struct TrackDefaultLevels {
    std::uint8_t pan = 0;
    std::uint8_t reverb = 0;
    std::uint8_t chorus = 0;
};

// The entries of a maker's kept file header that the conversion's copy keeps up to date
// (Roland: the track length and size tables and the part measure words).
enum class KeptHeaderEntry : std::uint8_t { TrackLength, TrackSize, PartMeasure };

// What a finishing branch needs to know of the conversion that ran.
struct FinishContext {
    std::uint8_t destinationModel = 0;
    std::uint8_t sourceModel = 0;
    bool midiFile = false;                // the source was a MIDI file (source 28)
    std::uint8_t toConvertBank = 0;       // destination bank converted into
};

// Options of the sound-list searches: Kawai's flags A and B, the Open Art System's mode.
struct SoundIndexOptions {
    bool flagA = false;
    bool flagB = false;
    std::uint8_t mode = 0;
};

// What a user starts that a registered module may not carry yet: saving the style of a
// model, reading a file of the model as the source of a conversion, converting into the
// model.
enum class MakerStep : std::uint8_t { SaveStyle, ImportStyle, ConvertInto };

class MakerModule {
public:
    virtual ~MakerModule() = default;
    virtual MakerId Maker() const = 0;

    // ---- Steps a registered module may not carry yet for some of its models. Empty: the
    // module carries the step for the model; otherwise the sentence that tells the user.
    virtual std::string NotAvailableYet(MakerStep /*step*/, std::uint8_t /*model*/) const { return {}; }

    // ---- Style in memory. false: nothing loaded (or no loader).
    virtual bool LoadStyle(std::uint8_t /*model*/) { return false; }
    // false: no writer; the writer reports its own failures.
    virtual bool SaveStyle(std::uint8_t /*model*/, std::string_view /*extension*/) { return false; }
    // conversionFlag true: inside a conversion (no question, no beep). first and last
    // part matter to the Solton and Ketron sorting only.
    virtual bool SortTracks(std::int16_t& /*conversionFlag*/, std::uint8_t /*model*/, std::uint8_t /*firstPart*/,
                            std::uint8_t /*lastPart*/) {
        return false;
    }
    // Reads a source file of the model into the import buffer; false when not read.
    virtual bool ImportStyle(std::uint8_t /*model*/, const std::string& /*path*/) { return false; }
    // A source file that holds a bank of styles (Korg): ImportStyle lists the bank and
    // imports its first style; these give the texts of the listed styles, one per entry of
    // the converter's source bank box, and import the style of an entry by its number
    // (false: not imported, the import buffer may be partly filled).
    virtual std::vector<std::string> SourceStyleEntries(std::uint8_t /*model*/) { return {}; }
    virtual bool ImportStyleNumber(std::uint8_t /*model*/, std::int32_t /*entry*/) { return false; }

    // ---- Track converters. Source converters read track `at` of `events` (the import
    // buffer: the result goes to the same track of the work buffer; the style buffer: the
    // style track is replaced) and bring it into GS numbering. Destination converters turn
    // work-buffer track `at` in place from GS into the maker's numbering. applyMap true:
    // a reference map follows, so the converter leaves out its own level scaling; it is a
    // value, so no converter can change it. false: the maker has no such converter.
    virtual bool MapSourceDrumsToGs(std::uint8_t /*model*/, EventList& /*events*/, TrackAddress /*at*/,
                                    bool /*applyMap*/) {
        return false;
    }
    virtual bool MapSourceSoundsToGs(std::uint8_t /*model*/, EventList& /*events*/, TrackAddress /*at*/,
                                     bool /*applyMap*/) {
        return false;
    }
    virtual bool MapGsDrumsToDestination(std::uint8_t /*model*/, EventList& /*tmpEvents*/, TrackAddress /*at*/,
                                         bool /*applyMap*/) {
        return false;
    }
    virtual bool MapGsSoundsToDestination(std::uint8_t /*model*/, EventList& /*tmpEvents*/, TrackAddress /*at*/,
                                          std::uint8_t /*destinationPart*/, bool /*midiFile*/, bool /*applyMap*/) {
        return false;
    }

    // ---- Steps around the copy into the style buffer.
    virtual bool AfterPartCopied(std::uint8_t /*model*/, std::uint8_t /*stylePart*/, bool /*midiFile*/) {
        return false;
    }
    virtual bool FinishConversion(const FinishContext& /*context*/) { return false; }

    // ---- Sound lookups. No value: the maker has no such lookup. A lookup that runs and
    // finds nothing answers -1 (Korg: its last line), as the maker's module decides.
    virtual std::optional<std::int32_t> FindSoundIndex(std::uint8_t /*model*/, std::int32_t /*code*/,
                                                       SoundIndexOptions /*options*/) {
        return std::nullopt;
    }
    // The sound number (bank byte x 256 + program byte) under which the destination model
    // holds the source model's sound; kit tells whether it is a drum kit.
    virtual std::optional<std::int32_t> TranslateSound(std::uint8_t /*model*/, std::int32_t /*sound*/,
                                                       std::uint8_t /*sourceModel*/, std::uint8_t /*destinationModel*/,
                                                       bool& /*kit*/) {
        return std::nullopt;
    }
    virtual std::optional<std::int32_t> TranslateKit(std::uint8_t /*model*/, std::int32_t /*kit*/,
                                                     std::uint8_t /*sourceModel*/, std::uint8_t /*destinationModel*/) {
        return std::nullopt;
    }
    virtual bool ShowMemInfo(std::uint8_t /*model*/) { return false; }

    // ---- Steps of the conversion pipeline's copy and finishing. Each default does nothing
    // and answers false (no value).
    // After a track of a converted part was stored in the style buffer, per chord group and
    // per part (CompleteCopiedChordGroup: the PA80 element records of KorgStyleInfo;
    // CompleteCopiedPart: ArrangeSffPartTracks, MoveWersiTrackToFreeSlot while SolAdv is on).
    virtual bool CompleteCopiedChordGroup(std::uint8_t /*model*/, std::uint8_t /*stylePart*/,
                                          std::uint8_t /*chordGroup*/) {
        return false;
    }
    virtual bool CompleteCopiedPart(std::uint8_t /*model*/, std::uint8_t /*stylePart*/, std::uint8_t /*sourceModel*/) {
        return false;
    }
    // The GM2 bank of a GS bank (toGs false) or the other way round (MapKawaiGm2ToGs); no
    // value: the maker has no such table.
    virtual std::optional<std::int32_t> TranslateBank(std::uint8_t /*model*/, std::int32_t /*program*/,
                                                      std::int32_t /*bank*/, bool /*toGs*/) {
        return std::nullopt;
    }
    // Finishing of one style track (combined index) before the engine's own track passes
    // (Roland: SetRolandTrackExpression, FixRolandBassPrograms on tracks 2 and up,
    // AdjustRolandProgramBanks), and of one part after its tracks (Roland: CopyRolandPart).
    virtual bool FinishStyleTrack(const FinishContext& /*context*/, std::uint8_t /*stylePart*/,
                                  std::uint8_t /*combinedTrack*/) {
        return false;
    }
    virtual bool FinishStylePart(const FinishContext& /*context*/, std::uint8_t /*stylePart*/) { return false; }
    // Whether a track of the model plays one sound for the whole part (a later program change
    // of the track is not saved): a track that two sounds came together in then plays the
    // sound of most of its notes.
    virtual bool TrackHoldsOneSound(std::uint8_t /*model*/) const { return false; }
    // The levels the copy puts before a track's first note when the track sets none (track
    // within its chord group, the track's program); no value: the maker adds none.
    virtual std::optional<TrackDefaultLevels> DefaultTrackLevels(std::uint8_t /*model*/, std::uint8_t /*track*/,
                                                                 std::int32_t /*program*/) {
        return std::nullopt;
    }
    // The byte position in the kept header (ComposerParaTable slot 0) of an entry of style
    // part `part`, track `track` of chord group `chordGroup` (the measure word ignores the
    // last two); no value: the maker keeps no such header.
    virtual std::optional<std::int32_t> KeptHeaderPosition(std::uint8_t /*model*/, KeptHeaderEntry /*entry*/,
                                                           std::uint8_t /*part*/, std::uint8_t /*track*/,
                                                           std::uint8_t /*chordGroup*/) {
        return std::nullopt;
    }

    // ---- Steps of the track renderer (MIDI file writer). The source converters as the
    // renderer calls them: `slot` is the rendered track slot (the WX and WK converters
    // read it), `playing` true when a playback file is written. By default they are the
    // converters above without a reference map.
    virtual bool MapSourceDrumsToGsForRender(std::uint8_t model, EventList& events, TrackAddress at,
                                             std::uint8_t /*slot*/, bool /*playing*/) {
        return MapSourceDrumsToGs(model, events, at, false);
    }
    virtual bool MapSourceSoundsToGsForRender(std::uint8_t model, EventList& events, TrackAddress at,
                                              std::uint8_t /*slot*/, bool /*playing*/) {
        return MapSourceSoundsToGs(model, events, at, false);
    }
    // Yamaha: ApplyCasmToPlayPart transposes work-buffer track slot 0 of workPart through
    // the CASM rules of (part, slot) to the chord type (0 to 2) and key (0 to 11); false:
    // nothing done.
    virtual bool ApplyCasmToPlayPart(std::uint8_t /*workPart*/, std::uint8_t /*part*/, std::uint8_t /*chordType*/,
                                     std::uint8_t /*slot*/, std::uint8_t /*key*/) {
        return false;
    }
    // Yamaha: TranslatePsrSound of a sound number (bank MSB x 128 + program); the answer
    // carries the program in its low 7 bits and the bank MSB at x 16384. No value: no
    // translation, the sound stays as it is.
    virtual std::optional<std::int32_t> TranslatePsrSound(std::int32_t /*sound*/, std::int16_t& /*transposition*/,
                                                          bool /*xgBankSelects*/) {
        return std::nullopt;
    }
};

// The module of the model's maker, or the default module that answers "not available".
MakerModule& MakerFor(std::uint8_t model);

// Converts source track `at` of `events` into GS with the drum or the sound converter of
// the model's route; false when the model has no route or its maker no converter.
bool ConvertSourceTrack(std::uint8_t sourceModel, EventList& events, TrackAddress at, bool applyMap);
// Converts work-buffer track `at` in place from GS for the destination model, likewise.
bool ConvertDestinationTrack(std::uint8_t destinationModel, EventList& tmpEvents, TrackAddress at,
                             std::uint8_t destinationPart, bool midiFile, bool applyMap);
// The module registered for the maker, or the default module.
MakerModule& ModuleOf(MakerId maker);
// Whether a module (not the default) is registered for the maker.
bool HasModule(MakerId maker);

// Tells the user, with a message box, when the model's module does not carry the step
// yet; true when it was told (the caller stops there).
bool TellNotAvailableYet(MakerStep step, std::uint8_t model);

// Registers the module for its maker, replacing one registered before; a null module or
// one of MakerId::None is ignored.
void RegisterMakerModule(std::unique_ptr<MakerModule> module);
void UnregisterMakerModule(MakerId maker);
// Removes every registration.
void ResetMakerRegistry();

}  // namespace qv
