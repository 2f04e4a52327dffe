// A page that loads the global script (<script src="kolvane.js">) and uses the global Kolvane.
import "kolvane/kolvane.js";

export async function login(wrappedKey: string): Promise<string> {
  const vorn = await Kolvane.create();
  const rc: number = await vorn.Login(wrappedKey, true);
  const text = rc === Kolvane.ResultCode.RC_OK ? "" : await vorn.GetErrMsg(rc);
  // @ts-expect-error the global is the same library: no such member
  Kolvane.login();
  await vorn.release();
  return text;
}
