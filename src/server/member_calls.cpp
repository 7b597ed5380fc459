// The binding of each member of the interface table to the object.
#include "server/dispatcher.h"
#include "server/tag_members.h"

namespace audioinfo::server {
namespace {

// Keeps the low 16 bits: 70000 would become 4464. Values in the range of a short pass unchanged,
// and CallMember expects its inputs to be converted to the parameter types beforehand.
std::int16_t Short(const Variant& v) { return static_cast<std::int16_t>(v.number); }

using Probe = HRESULT (AudioInformation2::*)(const AutomationString&, VariantBool&);

// Nine members share one signature, so a member pointer picked by identifier lets CallMethod run
// them through a single call. Null is the signal that the identifier is not a probe and belongs to
// the switch there.
Probe ProbeOf(std::int32_t dispid) {
  switch (dispid) {
    case 3:
      return &AudioInformation2::IsWAVFile;
    case 4:
      return &AudioInformation2::IsMP3File;
    case 5:
      return &AudioInformation2::IsMP2File;
    case 6:
      return &AudioInformation2::IsMPCFile;
    case 7:
      return &AudioInformation2::IsAVIFile;
    case 8:
      return &AudioInformation2::IsWMAFile;
    case 9:
      return &AudioInformation2::IsOggVorbisFile;
    case 10:
      return &AudioInformation2::IsAudioFile;
    case 11:
      return &AudioInformation2::IsInfoSupported;
    default:
      return nullptr;
  }
}

// Indexes into in without checking its size; CallMember has compared the count with the table
// before it calls this.
HRESULT CallMethod(AudioInformation2& o, std::int32_t dispid, std::span<const Variant> in, Variant& result) {
  if (Probe probe = ProbeOf(dispid)) {
    // Starts as false so that a probe that fails without writing an answer still leaves a defined
    // value. The result is set whether or not the call succeeded, and the HRESULT is returned
    // unchanged.
    VariantBool answer = kFalse;
    HRESULT hr = (o.*probe)(in[0].text, answer);
    result = Variant::Bool(answer);
    return hr;
  }
  switch (dispid) {
    case 1:
      return o.GetAudioInformation(in[0].text);
    case 2:
      return o.SetAudioInformation(in[0].text);
    case 12: {
      AutomationString genre;
      HRESULT hr = o.GenreToString(Short(in[0]), genre);
      // As with the probes, the text is handed over before the HRESULT is returned, so result is
      // replaced on failure too.
      result = Variant::Bstr(std::move(genre));
      return hr;
    }
    case 70:
      // The positions follow kInsertCue, and all nine have to be present, defaults included. The
      // long inputs are passed as they are, the four short ones go through Short.
      return o.InsertCue(in[0].number, in[1].number, in[2].text, in[3].text, in[4].text, Short(in[5]),
                         Short(in[6]), Short(in[7]), Short(in[8]));
    case 71:
      return o.DeleteCue();
    default:
      return kDispEMemberNotFound;
  }
}

// Each case has to build the Variant type that the member's pVal parameter declares in the table:
// Duration (22) is I4 there, Type (29) is I2. An unknown identifier leaves result untouched.
HRESULT CallGet(const AudioInformation2& o, std::int32_t dispid, Variant& result) {
  switch (dispid) {
    case 20: result = Variant::I4(o.Frequency()); break;
    case 21: result = Variant::I4(o.Bitrate()); break;
    case 22: result = Variant::I4(o.Duration()); break;
    case 23: result = Variant::I4(o.Size()); break;
    case 24: result = Variant::I4(o.Samples()); break;
    case 25: result = Variant::I4(o.Channels()); break;
    case 26: result = Variant::I4(o.BitsPerSample()); break;
    case 27: result = Variant::I4(o.FormatTag()); break;
    case 28: {
      AutomationString text = o.FormatString();
      // A null text here is reported as a failed allocation, and result keeps its old value. The
      // other text getters pass on what they get without this test, since a cue point's label,
      // note or text may be absent.
      if (!text) return E_OUTOFMEMORY;
      result = Variant::Bstr(std::move(text));
      break;
    }
    case 29: result = Variant::I2(o.Type()); break;
    // The tag version goes through a free function, not directly through the object, and its
    // setter in CallPut does the same; change the two together.
    case 30: result = Variant::I2(AutomationTagVersion(o)); break;
    case 31: result = Variant::Bool(o.WmaFormatEnabled()); break;
    case 32: result = Variant::Bool(o.mp3FastAnalysis()); break;
    case 41: result = Variant::Bstr(o.infoAlbum()); break;
    case 42: result = Variant::Bstr(o.infoArtist()); break;
    case 43: result = Variant::Bstr(o.infoComments()); break;
    case 44: result = Variant::Bstr(o.infoCopyright()); break;
    case 45: result = Variant::I2(o.infoGenre()); break;
    case 46: result = Variant::Bstr(o.infoTitle()); break;
    case 47: result = Variant::I4(o.infoYear()); break;
    case 48: result = Variant::Bstr(o.infoURL()); break;
    case 49: result = Variant::I2(o.infoTrack()); break;
    case 50: result = Variant::Bstr(o.infoEncodedBy()); break;
    case 51: result = Variant::Bstr(o.infoComposer()); break;
    case 52: result = Variant::Bstr(o.infoGenreS()); break;
    case 53: result = Variant::Bstr(o.infoOriginalArtist()); break;
    case 72: result = Variant::I4(o.cueCount()); break;
    case 73: result = Variant::I4(o.cueNum()); break;
    case 74: result = Variant::I4(o.cuePosition()); break;
    case 75: result = Variant::I4(o.cueLength()); break;
    case 76: result = Variant::Bstr(o.cueLabel()); break;
    case 77: result = Variant::Bstr(o.cueNote()); break;
    case 78: result = Variant::Bstr(o.cueText()); break;
    case 79: result = Variant::I2(o.cueLanguage()); break;
    case 80: result = Variant::I2(o.cueCountry()); break;
    case 81: result = Variant::I2(o.cueDialect()); break;
    case 82: result = Variant::I2(o.cueCodePage()); break;
    default: return kDispEMemberNotFound;
  }
  return S_OK;
}

// Text properties read v.text, long ones v.number, and short ones narrow v.number through Short.
// Read-only properties such as Frequency (20) and cueCount (72) have no case and end as member not
// found. The setter's own HRESULT goes back to the caller.
HRESULT CallPut(AudioInformation2& o, std::int32_t dispid, const Variant& v) {
  switch (dispid) {
    case 30: return PutAutomationTagVersion(o, Short(v));
    case 31: return o.put_WmaFormatEnabled(v.number);
    case 32: return o.put_mp3FastAnalysis(Short(v));
    case 41: return o.put_infoAlbum(v.text);
    case 42: return o.put_infoArtist(v.text);
    case 43: return o.put_infoComments(v.text);
    case 44: return o.put_infoCopyright(v.text);
    case 45: return o.put_infoGenre(Short(v));
    case 46: return o.put_infoTitle(v.text);
    case 47: return o.put_infoYear(v.number);
    case 48: return o.put_infoURL(v.text);
    case 49: return o.put_infoTrack(Short(v));
    case 50: return o.put_infoEncodedBy(v.text);
    case 51: return o.put_infoComposer(v.text);
    case 52: return o.put_infoGenreS(v.text);
    case 53: return o.put_infoOriginalArtist(v.text);
    case 73: return o.put_cueNum(v.number);
    case 74: return o.put_cuePosition(v.number);
    case 75: return o.put_cueLength(v.number);
    case 76: return o.put_cueLabel(v.text);
    case 77: return o.put_cueNote(v.text);
    case 78: return o.put_cueText(v.text);
    case 79: return o.put_cueLanguage(Short(v));
    case 80: return o.put_cueCountry(Short(v));
    case 81: return o.put_cueDialect(Short(v));
    case 82: return o.put_cueCodePage(Short(v));
    default: return kDispEMemberNotFound;
  }
}

}  // namespace

HRESULT CallMember(AudioInformation2& object, const Member& member, std::span<const Variant> inputs,
                   Variant& result) {
  // Optional parameters count as well, so the caller has to fill in the defaults first: InsertCue
  // with 3 inputs is refused, with 9 it runs. This test is what makes the fixed indexes in
  // CallMethod and inputs[0] below valid.
  if (inputs.size() != member.InputCount()) return kDispEBadParamCount;
  switch (member.kind) {
    case MemberKind::Method:
      return CallMethod(object, member.dispid, inputs, result);
    case MemberKind::Get:
      return CallGet(object, member.dispid, result);
    case MemberKind::Put:
      return CallPut(object, member.dispid, inputs[0]);
  }
  // Reached only when kind holds none of the three enumerators.
  return kDispEMemberNotFound;
}

}  // namespace audioinfo::server
