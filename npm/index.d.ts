declare namespace osinfo {
  /** A processor architecture, as Windows names it. */
  type Architecture = 'x86' | 'x64' | 'ARM64' | 'ARM' | 'unknown';

  /** TOSProductType: what kind of NT system; "ptNA" off NT. */
  type ProductType =
    | 'ptNA'
    | 'ptUnknown'
    | 'ptNTWorkstation'
    | 'ptNTServer'
    | 'ptNTDomainController'
    | 'ptNTAdvancedServer';

  /** Wine, when the program runs on it rather than on Windows. */
  interface Wine {
    /** Wine's version: "8.0", "10.0", "9.0-rc2". */
    version: string;
    /** Its build: "wine-8.0 (Debian 8.0~repack-4)". */
    buildId: string;
    /** The host system: "Linux", "Darwin"; "" where Wine does not tell. */
    hostSystem: string;
    /** The host system's release: "6.1.0-28-amd64"; "" where Wine does not tell. */
    hostRelease: string;
  }

  /** What the process is told of Windows when that is not what the machine runs. */
  interface CompatibilityLayer {
    /** The told version: "5.1.2600". */
    version: string;
    /** The release that the told version is on its own Windows: "Windows XP". */
    release: string;
    /** The told service pack: "Service Pack 3"; "" where none. */
    servicePack: string;
    /** __COMPAT_LAYER as the process was started: "WINXPSP3"; "" where unset. */
    layers: string;
  }

  /** Whether the machine's own Windows still gets security updates, by the package's lifecycle table. */
  interface Support {
    /** Against the machine's clock; "unknown" where the table has no date for this machine. */
    state: 'supported' | 'ended' | 'unknown';
    /** The servicing channel, from the edition; "" when it cannot be told. */
    channel:
      | 'home-pro'
      | 'enterprise-education'
      | 'ltsc'
      | 'iot-ltsc'
      | 'iot-core'
      | 'server-ltsc'
      | 'server-semi-annual'
      | 'server-annual'
      | 'fixed'
      | '';
    /** The last day of security updates: "2027-10-12"; "" where the table gives none. */
    securityUpdatesEnd: string;
    /** The last day of Microsoft's paid Extended Security Updates: "2028-10-10"; "" where none. */
    extendedSecurityUpdatesEnd: string;
    /** What the date is for: "Enterprise and Education editions of version 24H2"; "" without one. */
    scope: string;
    /** The month of the lifecycle table's facts: "2026-08". */
    tableDate: string;
    /** Why state is "unknown"; "" when it is not. */
    reason:
      | 'release-not-in-table'
      | 'build-newer-than-table'
      | 'build-not-in-table'
      | 'service-pack-not-in-table'
      | 'channel-not-in-table'
      | 'edition-names-no-channel'
      | 'clock-unread'
      | '';
    /**
     * Whether the machine installs paid Extended Security Updates, by its update: "installed" when
     * it holds security fixes released after the release's last day, "lapsed" when it does and
     * the ESU's last day has passed; "unknown" where the table has no date, or knows no update of
     * the build that holds them.
     */
    extendedSecurityUpdates: 'installed' | 'lapsed' | 'not-installed' | 'not-sold' | 'unknown';
  }

  /** Whether a restart is pending, by each sign that Windows keeps of one; null where this Windows keeps no such sign. */
  interface Restart {
    /** Whether any sign is there. */
    pending: boolean;
    /** Windows Update's Auto Update\RebootRequired key; from Windows 2000 on. */
    windowsUpdate: boolean | null;
    /** Component Based Servicing's RebootPending key; from Vista on. */
    servicing: boolean | null;
    /** Files to replace at the next start: PendingFileRenameOperations on NT, WININIT.INI's [rename] on 95, 98 and Me. */
    fileRenames: boolean | null;
  }

  /** Secure Boot and the rollout of its 2023 certificates, each value's meaning beside the value as Windows keeps it under HKLM\SYSTEM\CurrentControlSet\Control; null where this Windows keeps no such value, which is never "off". */
  interface SecureBoot {
    /** The firmware: "uefi", "bios", or "unknown" for another firmwareType. */
    firmware: 'uefi' | 'bios' | 'unknown' | null;
    /** GetFirmwareType's FIRMWARE_TYPE (Windows 8 on), else PEFirmwareType: 1 BIOS, 2 UEFI. */
    firmwareType: number | null;
    /** Secure Boot: "on", "off", or "unknown" for another uefiSecureBootEnabled. */
    state: 'on' | 'off' | 'unknown' | null;
    /** SecureBoot\State's UEFISecureBootEnabled: 1 on, 0 off. */
    uefiSecureBootEnabled: number | null;
    /** SecureBoot\Servicing's UEFICA2023Status, as written: "NotStarted", "InProgress", "Updated". */
    status: string | null;
    /** SecureBoot\Servicing's UEFICA2023Error: the 2023 certificates' update's error code. */
    error: number | null;
    /** SecureBoot\Servicing's WindowsUEFICA2023Capable: 1 with the Windows UEFI CA 2023 in the DB, 2 when the machine also starts from the boot manager it signs. */
    capable: number | null;
    /** SecureBoot's AvailableUpdates: the bits of the Secure Boot updates still to apply (0x5944 asks for all of the 2023 certificates'). */
    availableUpdates: number | null;
  }

  /** What osinfo --json prints, but its "update", which is osinfo's own (see program()). A question that fails leaves its key out (see errors()). */
  interface OSInfo {
    /** One line for people: "Windows 11 Pro, version 24H2 (OS build 26100.2605), x64 program on x64 Windows". */
    name: string;
    /** The release: "Windows 11", "Windows Server 2022", "Windows XP". */
    release: string;
    /** The machine's own version, whatever the manifest and any compatibility layer say: "10.0.26100". */
    version: string;
    /** The build number: 26100. */
    build: number;
    /** The update build revision (the 2605 of 26100.2605), 0 where absent. */
    ubr: number;
    /** The feature update: "24H2", "1903"; "" where none. */
    featureUpdate: string;
    /** The edition: "Pro", "Enterprise", "Datacenter"; "" where none is known. */
    edition: string;
    /** The product type, as node.exe's manifest lets GetVersionEx tell it. */
    productType?: ProductType;
    /** Whether the system is a server or domain controller. */
    server?: boolean;
    /** Whether this is a 32-bit process on 64-bit Windows. */
    wow64?: boolean;
    /** The architecture this process runs as. */
    processArchitecture: Architecture;
    /** The machine's architecture. */
    nativeArchitecture: Architecture;
    /** Wine and its host, or null on Windows. */
    wine: Wine | null;
    /** What node.exe is told under a compatibility layer, or null when it is told the machine's. */
    compatibilityLayer: CompatibilityLayer | null;
    /** Until when the machine gets security updates. */
    support: Support;
    /** Whether a restart is pending, and why. */
    restart?: Restart;
    /** Secure Boot and its 2023 certificates. */
    secureBoot?: SecureBoot;
    /** The 31-line report of Zorvik Demo. */
    report?: string[];
  }

  /** The JSON text of the object, as osinfo --json prints it. */
  function json(): string;
  /** The messages of the questions that fail now, or []. */
  function errors(): string[];
  /** The path of the package's osinfo.exe for this Node's architecture, which prints osinfo's lines and JSON; throws as osinfo() does where there is none. */
  function program(): string;
}

/** Which Windows this is; throws an Error with code "ZORVIK_OSINFO_NOT_WINDOWS" elsewhere. */
declare function osinfo(): osinfo.OSInfo;

export = osinfo;
