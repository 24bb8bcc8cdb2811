[assembly: Socialnet.SdkBuild("1.2.0", "260301.k0rva5d")]
