/*
 * Fills a table of function pointers from a loaded library and builds the record the middleware is
 * initialised with. BindTnbFunctions walks the name table with one pointer but names the struct
 * members by hand, so both must keep the same order. It neither loads nor closes the library, and
 * the pointers it stores are usable only while the library stays loaded.
 */
#include "tvk/app/middleware_binding.h"

#include <dlfcn.h>

#include <cstring>

const char* const kTnbFunctionNames[kTnbFunctionCount] = {
    "Tnb_EmuInitialize", "Tnb_EmuTerminate", "Tnb_EmuSetPath",  "Tnb_EmuSetInfo",      "Tnb_Initialize",
    "Tnb_Terminate",     "Tnb_SetMode",      "Tnb_DeviceControl", "Tnb_DeviceControlEx", "Tnb_Stm_Load",
    "Tnb_Stm_Unload",    "Tnb_Stm_Open",     "Tnb_Stm_Close",   "Tnb_Stm_Control",     "Tnb_Stm_Standby",
    "Tnb_Stm_Seek",      "Tnb_Stm_Start",    "Tnb_Stm_Stop",
};

namespace {

// Stores a looked-up address into a function pointer of whatever type it has.
template <typename Fn>
bool Find(void* library, const char* name, Fn* slot)
{
    // A failed lookup still writes the slot, leaving it null.
    void* address = ::dlsym(library, name);
    *slot = reinterpret_cast<Fn>(address);
    return address != nullptr;
}

}  // namespace

const char* BindTnbFunctions(void* library, TnbFunctions* f)
{
    // On failure this pointer rests on the missing name, which is what gets returned. Members
    // bound before it keep their addresses and later ones are not written.
    const char* const* name = kTnbFunctionNames;
    // Table order; the first name not found ends the binding.
    if (!Find(library, *name, &f->EmuInitialize)) return *name;
    // The pointer steps on before each lookup. A line out of step with the table would store a
    // function under the wrong member, and the compiler would not notice, because Find casts to
    // whatever type the slot has.
    if (!Find(library, *++name, &f->EmuTerminate)) return *name;
    if (!Find(library, *++name, &f->EmuSetPath)) return *name;
    if (!Find(library, *++name, &f->EmuSetInfo)) return *name;
    if (!Find(library, *++name, &f->Initialize)) return *name;
    if (!Find(library, *++name, &f->Terminate)) return *name;
    if (!Find(library, *++name, &f->SetMode)) return *name;
    if (!Find(library, *++name, &f->DeviceControl)) return *name;
    if (!Find(library, *++name, &f->DeviceControlEx)) return *name;
    // The walk continues at the tenth name; only the destination changes to the nested struct.
    TnbStreamFunctions* s = &f->stream;
    if (!Find(library, *++name, &s->Stm_Load)) return *name;
    if (!Find(library, *++name, &s->Stm_Unload)) return *name;
    if (!Find(library, *++name, &s->Stm_Open)) return *name;
    if (!Find(library, *++name, &s->Stm_Close)) return *name;
    if (!Find(library, *++name, &s->Stm_Control)) return *name;
    if (!Find(library, *++name, &s->Stm_Standby)) return *name;
    if (!Find(library, *++name, &s->Stm_Seek)) return *name;
    if (!Find(library, *++name, &s->Stm_Start)) return *name;
    if (!Find(library, *++name, &s->Stm_Stop)) return *name;
    return nullptr;
}

TnbEmuInitRecord MakeEmuInitRecord()
{
    TnbEmuInitRecord record;
    // Clearing comes first, so that bytes no assignment below covers are zero.
    std::memset(&record, 0, sizeof record);
    record.kind = 2;
    record.rate = 32000;
    record.flags = 0x81;
    record.voices = 5;
    return record;
}
