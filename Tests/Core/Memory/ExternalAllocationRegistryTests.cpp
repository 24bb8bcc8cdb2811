/*
 * Exercises the external allocation registry through its free functions: register an address, look
 * up its record, unregister it. The calls name no registry object, so the tests share its state
 * and each removes the address it added. The addresses are made-up numbers that serve only as keys
 * and are never read through.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Memory/ExternalAllocationRegistry.h"

TEST(ExternalAllocationRegistry, SecondRegistrationIsLoggedOnceAndKeepsTheFirst)
{
    int owner = 0;
    const void* address = reinterpret_cast<const void*>(uintptr_t(0x5000));
    RegisterExternalAllocation(address, 4096, &owner, "Gfx.cpp", 10);

    testing::internal::CaptureStdout();
    RegisterExternalAllocation(address, 64, nullptr, "Other.cpp", 20);
    std::string printed = testing::internal::GetCapturedStdout();
    const std::string message = "already registered @ Gfx.cpp:l10 size 4096; now calling from Other.cpp:l20 size 64?";
    size_t first = printed.find(message);
    EXPECT_NE(std::string::npos, first) << printed;
    // Searching from one past the first match would find a second copy, so a warning printed twice
    // fails here.
    EXPECT_EQ(std::string::npos, printed.find(message, first + 1));

    ExternalAllocationRecord record = {};
    ASSERT_TRUE(FindExternalAllocation(address, &record));
    EXPECT_EQ(4096u, record.size);
    EXPECT_EQ(&owner, record.owner);
    EXPECT_EQ(10, record.line);

    UnregisterExternalAllocation(address);
    // A null record asks only whether the address is known.
    EXPECT_FALSE(FindExternalAllocation(address, nullptr));
}

TEST(ExternalAllocationRegistry, OwnerDefaultsToTheAddressAndUnknownAddressesAreIgnored)
{
    const void* address = reinterpret_cast<const void*>(uintptr_t(0x7000));
    UnregisterExternalAllocation(address); // not registered: nothing happens
    UnregisterExternalAllocation(nullptr);
    RegisterExternalAllocation(address, 16, nullptr, "", 0);
    ExternalAllocationRecord record = {};
    ASSERT_TRUE(FindExternalAllocation(address, &record));
    EXPECT_EQ(address, record.owner);
    UnregisterExternalAllocation(address);
    EXPECT_FALSE(FindExternalAllocation(address, &record));
}
