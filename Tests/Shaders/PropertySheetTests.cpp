/*
 * Checks the store that shaders read their values from: how a sheet lays out value arrays, how a
 * lookup falls from a sheet to the global sheet, the built-ins and a default, and how setters,
 * interpolation, copies and reference counts behave. Names become integer IDs first, and the sheet
 * calls take those IDs. The global sheet is shared by the whole process, so the test that writes
 * to it clears it before and after.
 */
#include <gtest/gtest.h>

#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"

using namespace Glimweave;

namespace
{
int32_t SheetID(const char* name)
{
    FastPropertyName p;
    return p.SetFromString(name);
}
} // namespace

TEST(PropertySheet, ValueArraysShrinkInPlaceAndMoveToTheEndWhenTheyGrow)
{
    PropertySheet sheet;
    float values[16];
    for (int i = 0; i < 16; ++i)
        values[i] = float(i);
    const int32_t id = SheetID("_SheetArray");
    // Two floats of another property go in first, so the array under test starts at offset 2 and a
    // wrong offset of 0 would show.
    sheet.SetValueArray(SheetID("_SheetOther"), 2, values);
    sheet.SetValueArray(id, 16, values);
    EXPECT_EQ(sheet.GetArrays().at(id).offset, 2);
    sheet.SetValueArray(id, 4, values + 8);
    EXPECT_EQ(sheet.GetArrays().at(id).offset, 2) << "enough room: the values stay where they are";
    int count = 0;
    const float* stored = sheet.GetValueArray(id, &count);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(stored[0], 8);
    sheet.SetValueArray(id, 16, values);
    // Shrinking gave up the old room: the entry counts as 4 long, so 16 values no longer fit
    // there. Storage ended at 2 + 16 = 18, which becomes the new offset, and the old slots stay,
    // giving 18 + 16 = 34 floats.
    EXPECT_EQ(sheet.GetArrays().at(id).offset, 18) << "outgrown: new space at the end";
    EXPECT_EQ(sheet.GetArrayValues().size(), 34u);
    EXPECT_EQ(sheet.GetValueArray(id, &count)[15], 15);
    sheet.SetValueArray(id, -3, values);
    EXPECT_EQ(sheet.GetArrays().at(id).count, 16) << "a negative count stores nothing";
    EXPECT_EQ(sheet.GetValueArray(SheetID("_SheetMissing"), &count), nullptr);
    EXPECT_EQ(count, 0);
}

TEST(PropertySheet, LookupsGoThroughTheSheetTheGlobalSheetTheBuiltinsAndTheDefault)
{
    CleanupGlobalProperties();
    PropertySheet sheet;
    const int32_t own = SheetID("_LookupOwn"), global = SheetID("_LookupGlobal"), none = SheetID("_LookupNone");
    sheet.SetFloat(own, 2);
    GetGlobalProperties().SetFloat(own, 3);
    GetGlobalProperties().SetFloat(global, 4);
    int source = -1;
    EXPECT_EQ(*FindPropertyValue(&sheet, own, &source), 2);
    EXPECT_EQ(source, kPropertySourceSheet);
    EXPECT_EQ(*FindPropertyValue(&sheet, global, &source), 4);
    EXPECT_EQ(source, kPropertySourceGlobal);
    EXPECT_EQ(*FindPropertyValue(&sheet, none, &source), 0);
    EXPECT_EQ(source, kPropertySourceDefault);
    // An ID of -1 reads as 0 just like a missing property, but reports its own source, so callers
    // can tell the two apart.
    EXPECT_EQ(*FindPropertyValue(&sheet, -1, &source), 0);
    EXPECT_EQ(source, kPropertySourceUnset);
    FindPropertyValue(&sheet, FastPropertyName::kBuiltinVectorGroup | 3, &source);
    EXPECT_EQ(source, kPropertySourceBuiltin);
    EXPECT_EQ(*FindPropertyValue(&sheet, FastPropertyName::kBuiltinVectorGroup | 0x3FFFFFFF, &source), 0);
    EXPECT_EQ(source, kPropertySourceDefault) << "a built-in index past the table finds nothing";

    sheet.SetVector4(own, 1, 2, 3, 4);
    EXPECT_EQ(FindPropertyVector(&sheet, own, &source)[3], 4);
    // A null sheet goes straight to the global sheet. That one holds this ID as a float only, and
    // a float does not answer a vector lookup, so the default zeros come back.
    EXPECT_EQ(FindPropertyVector(nullptr, own, &source)[0], 0);
    EXPECT_EQ(source, kPropertySourceDefault);

    const float four[4] = {9, 9, 9, 9};
    const float sixteen[16] = {5};
    sheet.SetValueArray(own, 4, four);
    GetGlobalProperties().SetValueArray(own, 16, sixteen);
    int count = 0;
    EXPECT_EQ(*FindPropertyValueArray(&sheet, own, 16, &count, &source), 5);
    EXPECT_EQ(source, kPropertySourceGlobal) << "too few values in the sheet fall through";
    EXPECT_EQ(count, 16);
    EXPECT_EQ(*FindPropertyValueArray(&sheet, own, 4, &count, &source), 9);
    EXPECT_EQ(source, kPropertySourceSheet);
    EXPECT_EQ(*FindPropertyValueArray(&sheet, own, 20, &count, &source), 9);
    EXPECT_EQ(count, 4) << "above 16 wanted, the stored count tells how many may be read";
    const float* identity = FindPropertyValueArray(&sheet, none, 40, &count, &source);
    EXPECT_EQ(count, 16);
    EXPECT_EQ(identity[0], 1);
    EXPECT_EQ(identity[1], 0);

    sheet.SetComputeBuffer(own, 7);
    EXPECT_EQ(FindPropertyBuffer(&sheet, own, &source), 7u);
    EXPECT_EQ(FindPropertyBuffer(&sheet, none, &source), 0u);
    EXPECT_EQ(source, kPropertySourceDefault);
    CleanupGlobalProperties();
}

TEST(PropertySheet, SettersLerpCopyAndReferenceCounting)
{
    PropertySheet* sheet = new PropertySheet();
    const int32_t a = SheetID("_SetA"), b = SheetID("_SetB"), c = SheetID("_SetC");
    // The result tells whether the entry is new: 1 when the first call adds it, 0 when the second
    // overwrites it.
    EXPECT_EQ(sheet->SetVector4(a, 1, 1, 1, 1), 1);
    EXPECT_EQ(sheet->SetVector4(a, 2, 2, 2, 2), 0);
    sheet->SetVectorComponent(b, 2, 5);
    // Component 4 lies past w, which is index 3; the write leaves z at 5 and x at 0.
    sheet->SetVectorComponent(b, 4, 9);
    EXPECT_EQ(sheet->GetVectors().at(b).z, 5);
    EXPECT_EQ(sheet->GetVectors().at(b).x, 0);
    sheet->SetFloat(c, 4);
    sheet->MarkColorProperty(a);
    EXPECT_TRUE(sheet->IsColorProperty(a));
    EXPECT_TRUE(sheet->HasProperty(c));
    EXPECT_FALSE(sheet->HasProperty(SheetID("_SetNone")));

    PropertySheet to;
    to.SetFloat(c, 8);
    PropertySheet lerped;
    lerped.LerpProperties(*sheet, to, 0.25f);
    // 4 + (8 - 4) * 0.25 = 5. The vector below starts from its second value: 2 + (0 - 2) * 0.25 =
    // 1.5.
    EXPECT_EQ(lerped.GetFloats().at(c), 5);
    EXPECT_EQ(lerped.GetVectors().at(a).x, 1.5f) << "a vector missing in to lerps towards zero";

    PropertySheet copy(*sheet);
    EXPECT_EQ(copy.GetRefCount(), 1);
    EXPECT_TRUE(copy.IsColorProperty(a));
    EXPECT_EQ(copy.GetFloats().at(c), 4);
    EXPECT_GT(copy.GetMemoryUsage(), sizeof(PropertySheet));

    sheet->AddRef();
    EXPECT_EQ(sheet->GetRefCount(), 2);
    sheet->Release();
    EXPECT_EQ(sheet->GetRefCount(), 1);
    // Gives up the last reference; no delete follows, because the count owns the sheet.
    sheet->Release();
}
